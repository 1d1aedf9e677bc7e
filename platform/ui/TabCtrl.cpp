/*
 * Keeps a QTabBar across the top of the widget and paints a tab-widget frame below it for the
 * owner's pages. m_current holds the tab the parent knows as selected; every change the program
 * makes blocks the bar's signals, so only a user's change reaches OnBarChanged. That handler puts
 * the old tab back, asks the parent, and then either keeps it or applies the change and reports
 * it. m_changing stops that handler while it runs and from the destructor on.
 */
#include "platform/ui/TabCtrl.h"

#include "platform/text/QtText.h"
#include "platform/ui/ChildControl.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

#include <algorithm>

namespace {

// The frame around the display area, as the system's control leaves it.
constexpr int kFrame = 2;

} // namespace

CTabCtrl::CTabCtrl()
    : m_bar(new QTabBar(this))
{
    // The frame under the tabs is drawn by paintEvent instead.
    m_bar->setDrawBase(false);
    m_bar->setExpanding(false);
    QObject::connect(
        m_bar, &QTabBar::currentChanged, this, [this](int index) { OnBarChanged(index); });
}

CTabCtrl::~CTabCtrl()
{
    // The bar goes before CWnd: no notification may reach the parent then.
    m_changing = true;
    delete m_bar;
    m_bar = nullptr;
}

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateChildControl(*this, *this, "SysTabControl32", style, rect, parent, id);
}

int CTabCtrl::InsertItem(int index, LPCSTR text)
{
    if (index < 0 || index > m_bar->count())
        return -1;
    const bool wasEmpty = m_bar->count() == 0;
    int inserted = 0;
    {
        // Inserting into an empty bar selects the new tab by itself.
        QSignalBlocker blocker(m_bar);
        inserted = m_bar->insertTab(index, ToQString(text ? text : ""));
    }
    // After the first tab, inserting at or before the selected tab shifts it: with tab 2 selected,
    // inserting at 1 makes it 3.
    if (wasEmpty)
        m_current = m_bar->currentIndex();
    else if (inserted <= m_current)
        ++m_current;
    return inserted;
}

BOOL CTabCtrl::DeleteItem(int index)
{
    if (index < 0 || index >= m_bar->count())
        return FALSE;
    QSignalBlocker blocker(m_bar);
    m_bar->removeTab(index);
    // Removing a tab may move the bar's selection; m_current follows it without notifying the
    // parent.
    m_current = m_bar->currentIndex();
    return TRUE;
}

BOOL CTabCtrl::DeleteAllItems()
{
    QSignalBlocker blocker(m_bar);
    while (m_bar->count() > 0)
        m_bar->removeTab(m_bar->count() - 1);
    m_current = -1;
    return TRUE;
}

int CTabCtrl::GetItemCount() const
{
    return m_bar->count();
}

int CTabCtrl::GetCurSel() const
{
    return m_current;
}

int CTabCtrl::SetCurSel(int index)
{
    if (index < 0 || index >= m_bar->count())
        return -1;
    const int previous = m_current;
    // With the signals blocked, SetCurSel never reaches OnBarChanged, so the parent hears nothing.
    QSignalBlocker blocker(m_bar);
    m_bar->setCurrentIndex(index);
    m_current = index;
    return previous;
}

CString CTabCtrl::GetItemText(int index) const
{
    return FromQString(m_bar->tabText(index));
}

int CTabCtrl::BarHeight() const
{
    // The bar is never shorter than the font's height plus 8 pixels.
    return std::max(m_bar->sizeHint().height(), fontMetrics().height() + 8);
}

void CTabCtrl::AdjustRect(BOOL larger, LPRECT rect) const
{
    if (!rect)
        return;
    // With a bar height of 24, `top` is 26: with `larger` FALSE, (0,0,200,100) becomes
    // (2,26,198,98), and TRUE turns it back.
    const int top = BarHeight() + kFrame;
    const int sign = larger ? -1 : 1;
    rect->left += sign * kFrame;
    rect->top += sign * top;
    rect->right -= sign * kFrame;
    rect->bottom -= sign * kFrame;
}

void CTabCtrl::resizeEvent(QResizeEvent* event)
{
    m_bar->setGeometry(0, 0, width(), BarHeight());
    QWidget::resizeEvent(event);
}

void CTabCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    // The frame fills the area below the bar.
    frame.rect = QRect(0, BarHeight(), width(), height() - BarHeight());
    frame.shape = QTabBar::RoundedNorth;
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}

void CTabCtrl::OnBarChanged(int index)
{
    // A change that comes while the parent is being notified, or once destruction has begun, is
    // ignored.
    if (m_changing)
        return;
    m_changing = true;
    {
        // The parent decides while the old tab is still the selected one.
        QSignalBlocker blocker(m_bar);
        m_bar->setCurrentIndex(m_current);
    }
    // A nonzero answer keeps the old tab, which is already back in the bar.
    const bool refused = Notify(TCN_SELCHANGING) != 0;
    // The bar may report -1 or a stale index; such an index is not applied or reported.
    if (!refused && index >= 0 && index < m_bar->count()) {
        {
            QSignalBlocker blocker(m_bar);
            m_bar->setCurrentIndex(index);
        }
        m_current = index;
        Notify(TCN_SELCHANGE);
    }
    m_changing = false;
}

LRESULT CTabCtrl::Notify(UINT code)
{
    CWnd* parent = GetParent();
    if (!parent)
        return 0;
    // The header lives on the stack, which holds only because SendMessage returns after the parent
    // has handled it.
    NMHDR header {GetSafeHwnd(), static_cast<UINT_PTR>(GetDlgCtrlID()), code};
    return parent->SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}
