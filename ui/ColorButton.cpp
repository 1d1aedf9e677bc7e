/*
 * Implements a button that is both a Qt push button and a CWnd with a window handle, so the popup
 * it opens can send it WM_COLOR* messages. A click opens one CColorPopup below the button and
 * remembers the colour at that moment. The popup's selection changes arrive in WindowProc and,
 * while m_trackSelection is set, change the colour at once. The end messages clear the sunken
 * state, notify the parent, and either take the final colour or return to the remembered one.
 * paintEvent draws the bevel, arrow, separator and swatch by hand.
 */
#include "ui/ColorButton.h"

#include "platform/window/QtColor.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// The edge around the swatch and the arrow.
constexpr int kEdge = 2;

} // namespace

CColorButton::CColorButton(QWidget* parent)
    : QPushButton(parent)
    , m_defaultColor(FromQColor(palette().color(QPalette::Dark)))
{
    // The window handle is what the popup addresses its messages to.
    CreateWindowHandle("Button");
    setAutoDefault(false);
    QObject::connect(this, &QPushButton::clicked, this, [this] { OnClicked(); });
}

CColorButton::~CColorButton()
{
    // The QPointer is null once the popup has closed and been deleted, so an open popup is deleted
    // only while it still exists.
    if (m_popup)
        delete m_popup.data();
    DestroyWindow();
}

COLORREF CColorButton::GetShownColor() const
{
    return m_color == CLR_AUTOMATIC ? m_defaultColor : m_color;
}

void CColorButton::Notify(UINT message, COLORREF color)
{
    if (CWnd* parent = GetParent())
        ::SendMessage(parent->GetSafeHwnd(), message, color, static_cast<LPARAM>(GetDlgCtrlID()));
}

void CColorButton::OnClicked()
{
    // A click while the popup is still open is ignored.
    if (m_popup)
        return;
    m_popupOpen = true;
    m_colorAtOpen = m_color;
    update();
    // The popup opens one pixel below the bottom-left corner. It gets the button's height so it
    // can move above the button when there is no room below.
    m_popup = new CColorPopup(mapToGlobal(rect().bottomLeft() + QPoint(0, 1)), m_color,
        GetSafeHwnd(), height(), "自動", "その他の色...");
    Notify(WM_COLORDROPDOWN, m_color);
}

void CColorButton::TakeColor(COLORREF color)
{
    // An unchanged colour sends nothing, so a cancel after no tracked change stays silent.
    if (color == m_color)
        return;
    m_color = color;
    update();
    Notify(WM_COLORSELCHANGE, color);
}

LRESULT CColorButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto color = static_cast<COLORREF>(wParam);
    switch (message) {
    case WM_COLORSELCHANGE:
        if (m_trackSelection)
            TakeColor(color);
        return 0;
    case WM_COLORSELENDOK:
        m_popupOpen = false;
        update();
        Notify(WM_COLORCLOSEUP, m_color);
        // The parent hears close-up, then the end, then a selection change only if the final
        // colour differs.
        Notify(WM_COLORSELENDOK, color);
        TakeColor(color);
        return 0;
    case WM_COLORSELENDCANCEL:
        m_popupOpen = false;
        // The tracking may have shown other colours on the way: a cancel
        // goes back to the one the popup opened on.
        TakeColor(m_colorAtOpen);
        // The repaint is needed even when TakeColor found no change, to drop the sunken state.
        update();
        Notify(WM_COLORCLOSEUP, m_color);
        Notify(WM_COLORSELENDCANCEL, m_color);
        return 0;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CColorButton::enterEvent(QEnterEvent* event)
{
    m_hot = true;
    update();
    QPushButton::enterEvent(event);
}

void CColorButton::leaveEvent(QEvent* event)
{
    m_hot = false;
    update();
    QPushButton::leaveEvent(event);
}

void CColorButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    if (m_popupOpen)
        option.state |= QStyle::State_Sunken;
    if (m_hot)
        option.state |= QStyle::State_MouseOver;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    QRect content = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    if (option.state & QStyle::State_Sunken)
        content.translate(1, 1);
    if (hasFocus() && !isDown())
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);

    // Worked example with kEdge 2: x is content.right() minus 1, and the arrow spans x-4 to x.
    content.adjust(kEdge, kEdge, -kEdge - 1, -kEdge);
    const int x = content.right() - kEdge / 2;
    const int middle = content.center().y();
    const QColor arrow = isEnabled() ? QColor(Qt::black)
                                     : palette().color(QPalette::Disabled, QPalette::WindowText);
    const QPoint triangle[]
        = {QPoint(x - 4, middle - 1), QPoint(x, middle - 1), QPoint(x - 2, middle + 1)};
    painter.setPen(arrow);
    painter.setBrush(arrow);
    painter.drawPolygon(triangle, 3);
    // The two-pixel separator starts 3 pixels left of the arrow's left point.
    content.setRight(x - 4 - kEdge / 2 - 2);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(content.topRight(), content.bottomRight());
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(content.topRight() + QPoint(1, 0), content.bottomRight() + QPoint(1, 0));
    // The swatch ends 5 pixels left of the separator.
    content.setRight(content.right() - 2 * kEdge - 1);
    // A disabled button shows the arrow and separator but no swatch.
    if (!isEnabled())
        return;
    painter.setBrush(ToQColor(GetShownColor()));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(content.adjusted(0, 0, -1, -1));
}
