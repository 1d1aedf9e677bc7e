#include "shell/MDITabCtrl.h"

#include "platform/afx/MDIFrameWnd.h"
#include "platform/afx/Menu.h"
#include "platform/text/QtText.h"

#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

// The height the strip takes while shown at the least; a row of icons
// needs one more.
constexpr int kStripHeight = 20;
// Titles are taken as a 256-byte buffer holds them.
constexpr int kTitleLength = 255;

HWND TabHandle(const QTabBar* bar, int index)
{
    return reinterpret_cast<HWND>(bar->tabData(index).value<quintptr>());
}

// The MDI area among the window's children, the topmost first, found by its
// window class as the system finds it.
QMdiArea* FindMdiClient(QWidget* window)
{
    const QObjectList children = window->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* widget = qobject_cast<QWidget*>(*it);
        auto* child = dynamic_cast<CWnd*>(widget);
        if (!child || !child->GetSafeHwnd())
            continue;
        char name[33] = {};
        GetClassName(child->GetSafeHwnd(), name, sizeof name);
        if (std::strncmp(name, "MDIClient", 32) == 0)
            return qobject_cast<QMdiArea*>(widget);
    }
    return nullptr;
}

// The topmost child window of a document window; null for none.
CWnd* TopChild(CMDIChildWnd* window)
{
    const QObjectList children = window->GetWindowWidget()->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (auto* child = dynamic_cast<CWnd*>(qobject_cast<QWidget*>(*it)))
            return child;
    }
    return nullptr;
}

// A document window's system menu, its items enabled as the window's state
// allows.
void BuildSystemMenu(CMenu& menu, CMDIChildWnd* window)
{
    QMdiSubWindow* frame = window->GetSubWindow();
    const bool maximized = frame && frame->isMaximized();
    const bool minimized = frame && frame->isMinimized();
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING | (maximized || minimized ? MF_ENABLED : MF_GRAYED), SC_RESTORE,
        "元のサイズに戻す(&R)");
    menu.AppendMenu(MF_STRING | (minimized ? MF_GRAYED : MF_ENABLED), SC_MINIMIZE, "最小化(&N)");
    menu.AppendMenu(MF_STRING | (maximized ? MF_GRAYED : MF_ENABLED), SC_MAXIMIZE, "最大化(&X)");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, SC_CLOSE, "閉じる(&C)\tCtrl+F4");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, SC_NEXTWINDOW, "次のウィンドウ(&T)\tCtrl+F6");
}

} // namespace

CMDITabCtrl::CMDITabCtrl()
{
    QTabBar* bar = GetTabBar();
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setDocumentMode(true);
    bar->installEventFilter(this);
    // After the tab control's own handling, which may keep the old tab.
    QObject::connect(
        bar, &QTabBar::currentChanged, this, [this](int index) { OnSelectionChanged(index); });
}

BOOL CMDITabCtrl::Create(CWnd* mainWindow, DWORD options)
{
    auto* frame = qobject_cast<QMainWindow*>(mainWindow ? mainWindow->GetWindowWidget() : nullptr);
    QMdiArea* client = frame ? FindMdiClient(frame) : nullptr;
    if (!client || frame->centralWidget() != client)
        return FALSE;
    m_top = (options & MT_TOP) != 0;
    m_images = (options & MT_IMAGES) != 0;
    m_minimumTabs = (options & MT_HIDEWLT2VIEWS) ? 2 : 1;
    m_height = kStripHeight + (m_images ? 1 : 0);
    const RECT none {0, 0, 0, 0};
    if (!CTabCtrl::Create(WS_CHILD, none, mainWindow, ID_MDI_TABS))
        return FALSE;
    m_mdiClient = client;
    GetTabBar()->setShape(m_top ? QTabBar::RoundedNorth : QTabBar::RoundedSouth);
    setFixedHeight(m_height);

    // The strip and the MDI area share the frame's client area, the strip
    // taking its band above (or below) the documents.
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    frame->takeCentralWidget();
    layout->addWidget(m_top ? static_cast<QWidget*>(this) : client);
    layout->addWidget(m_top ? client : static_cast<QWidget*>(this));
    frame->setCentralWidget(host);
    client->show();
    Update();
    return TRUE;
}

CMDIChildWnd* CMDITabCtrl::GetTabWindow(int index) const
{
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return dynamic_cast<CMDIChildWnd*>(CWnd::FromHandle(TabHandle(GetTabBar(), index)));
}

void CMDITabCtrl::Update()
{
    if (!m_mdiClient)
        return;
    setUpdatesEnabled(false);
    QTabBar* bar = GetTabBar();

    // The document windows in z-order, the top one first; a hidden one
    // counts too: a window hides for a moment while it is maximised, and
    // losing its tab then would move the tab to the end.
    std::vector<CMDIChildWnd*> windows;
    const QList<QMdiSubWindow*> stacked = m_mdiClient->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stacked.rbegin(); it != stacked.rend(); ++it) {
        auto* window = dynamic_cast<CMDIChildWnd*>((*it)->widget());
        if (window && window->GetSafeHwnd())
            windows.push_back(window);
    }
    const HWND top = windows.empty() ? nullptr : windows.front()->GetSafeHwnd();
    auto showTab = [this, bar, top](int index, CMDIChildWnd* window) {
        CString title;
        window->GetWindowText(title);
        bar->setTabText(index, ToQString(title.Left(kTitleLength)));
        bar->setTabData(
            index, QVariant::fromValue(reinterpret_cast<quintptr>(window->GetSafeHwnd())));
        if (m_images && window->GetSubWindow())
            bar->setTabIcon(index, window->GetSubWindow()->windowIcon());
        if (window->GetSafeHwnd() == top)
            SetCurSel(index);
    };

    for (int index = GetItemCount() - 1; index >= 0; --index) {
        const HWND handle = TabHandle(bar, index);
        auto found = std::find_if(windows.begin(), windows.end(),
            [handle](CMDIChildWnd* window) { return window->GetSafeHwnd() == handle; });
        if (found == windows.end()) {
            DeleteItem(index);
            continue;
        }
        showTab(index, *found);
        windows.erase(found);
    }
    for (CMDIChildWnd* window : windows)
        showTab(InsertItem(GetItemCount(), ""), window);

    ShowByTabCount();
    setUpdatesEnabled(true);
    update();
}

void CMDITabCtrl::ShowByTabCount()
{
    // The design's band fits the tabs of its small system font; the tabs of
    // the font shown here take the height their bar asks for, or their
    // labels lose their lower part.
    if (GetItemCount() > 0) {
        m_height = std::max(kStripHeight + (m_images ? 1 : 0), GetTabBar()->sizeHint().height());
        setFixedHeight(m_height);
    }
    // Hidden, the strip takes no room from the documents.
    setVisible(GetItemCount() >= m_minimumTabs);
}

void CMDITabCtrl::OnSelectionChanged(int index)
{
    // Only a change the tab control let through.
    if (index != GetCurSel())
        return;
    if (CMDIChildWnd* window = GetTabWindow(index))
        window->MDIActivate();
}

void CMDITabCtrl::ShowTabMenu(const QPoint& screenPoint)
{
    QTabBar* bar = GetTabBar();
    const int index = bar->tabAt(bar->mapFromGlobal(screenPoint));
    CMDIChildWnd* window = GetTabWindow(index);
    if (!window)
        return;
    SetCurSel(index);
    window->MDIActivate();
    CMenu systemMenu;
    CMenu* menu = nullptr;
    if (CWnd* child = TopChild(window))
        menu = CMenu::FromHandle(reinterpret_cast<HMENU>(child->SendMessage(WM_GETTABSYSMENU)));
    if (!menu) {
        BuildSystemMenu(systemMenu, window);
        menu = &systemMenu;
    }
    const UINT chosen = static_cast<UINT>(menu->TrackPopupMenu(
        TPM_RETURNCMD | TPM_RIGHTBUTTON, screenPoint.x(), screenPoint.y(), this));
    if (chosen != 0)
        window->SendMessage(WM_SYSCOMMAND, chosen, 0);
}

bool CMDITabCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != GetTabBar())
        return CTabCtrl::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        if (CMDIChildWnd* window = GetTabWindow(GetCurSel()))
            window->MDIMaximize();
        return true;
    case QEvent::ContextMenu:
        ShowTabMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    default:
        return CTabCtrl::eventFilter(watched, event);
    }
}

void CMDITabCtrl::resizeEvent(QResizeEvent* event)
{
    // A flat strip: the tabs take the whole band, with no page frame.
    GetTabBar()->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void CMDITabCtrl::paintEvent(QPaintEvent*)
{
    // The tab control's page frame has no place under a strip of tabs.
}
