/*
 * Keeps a progress bar laid over one status-bar pane of the main window, after a text label.
 * Create finds the status bar, saves the pane's text, makes the control and hooks a CPaneWatcher
 * onto both the bar and the pane, so each resize, move or show calls Place again. Place works out
 * the rectangle from the pane, the label width and m_size. The position and step setters act on
 * the control itself. The destructor unhooks the watcher before it touches the pane, then restores
 * the pane's text.
 */
#include "ui/ProgressBar.h"

#include "platform/afx/App.h"
#include "platform/afx/ControlBars.h"
#include "platform/afx/FrameWnd.h"
#include "platform/process/StringResources.h"
#include "platform/text/QtText.h"
#include "platform/ui/WindowClasses.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPalette>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>
#include <functional>

namespace {

// Lays the bar out again whenever the status bar or its pane moves or
// changes size, which is when the system's bar repaints its background.
class CPaneWatcher : public QObject
{
public:
    explicit CPaneWatcher(std::function<void()> place)
        : m_place(std::move(place))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only these three event types change where the pane lies; every other event passes by
        // without a relayout.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move
            || event->type() == QEvent::Show)
            m_place();
        // The base filter lets the event through, so the status bar still handles it.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_place;
};

// The status bar of the thread's main window: a frame's message bar, else
// the descendant that carries the status bar's identifier.
CStatusBar* FindStatusBar()
{
    CWnd* main = AfxGetMainWnd();
    if (!main)
        return nullptr;
    // For a frame, only its message bar is tried, even when that is not a CStatusBar.
    if (auto* frame = dynamic_cast<CFrameWnd*>(main))
        return dynamic_cast<CStatusBar*>(frame->GetMessageBar());
    QWidget* widget = main->GetWindowWidget();
    if (!widget)
        return nullptr;
    // Takes the first descendant carrying the status bar's identifier, even if the cast then
    // yields null.
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        if (GetDlgCtrlID(child) == static_cast<int>(AFX_IDW_STATUS_BAR))
            return dynamic_cast<CStatusBar*>(child);
    }
    return nullptr;
}

QColor ToColour(COLORREF colour)
{
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

COLORREF SetRoleColour(
    QProgressBar* control, QPalette::ColorRole role, COLORREF colour, COLORREF& current)
{
    const COLORREF previous = current;
    QPalette palette = control->palette();
    // CLR_DEFAULT goes back to the style's standard colour for the role and is also stored, so the
    // next call returns CLR_DEFAULT as the previous colour.
    palette.setColor(role,
        colour == CLR_DEFAULT ? control->style()->standardPalette().color(role) : ToColour(colour));
    control->setPalette(palette);
    current = colour;
    return previous;
}

} // namespace

CProgressBar::CProgressBar() = default;

CProgressBar::CProgressBar(LPCSTR label, int size, int maximum, BOOL smooth, int pane)
{
    Create(label, size, maximum, smooth, pane);
}

CProgressBar::~CProgressBar()
{
    // Dropping the watcher first keeps the pane's own events during teardown from calling Place on
    // a half-destroyed bar.
    m_watcher.reset();
    if (!m_control)
        return;
    m_control->hide();
    if (m_statusBar) {
        CString text = m_savedPaneText;
        // Pane 0 gets the idle message instead of the text saved by Create.
        if (m_pane == 0)
            LoadResourceString(nullptr, AFX_IDS_IDLEMESSAGE, text);
        m_statusBar->SetPaneText(m_pane, text, TRUE);
        m_statusBar->repaint();
    }
    delete m_control.data();
}

BOOL CProgressBar::Create(LPCSTR label, int size, int maximum, BOOL, int pane)
{
    CStatusBar* statusBar = FindStatusBar();
    // A second Create on a live bar is refused, and so is a pane the status bar does not have.
    if (!statusBar || m_control || !statusBar->GetPaneWidget(pane))
        return FALSE;
    m_statusBar = statusBar;
    m_label = label ? label : "";
    m_size = size;
    m_pane = pane;
    m_savedPaneText = statusBar->GetPaneText(pane);
    auto* control = new QProgressBar(statusBar);
    SetDlgCtrlID(control, 1);
    control->setTextVisible(false);
    control->setRange(0, maximum);
    // The control starts at the low end of its range.
    control->setValue(0);
    m_step = 1;
    m_control = control;
    // An empty last rectangle makes the first Place always set the geometry.
    m_lastRect = QRect();
    control->show();
    m_watcher = std::make_unique<CPaneWatcher>([this] { Place(); });
    statusBar->installEventFilter(m_watcher.get());
    statusBar->GetPaneWidget(pane)->installEventFilter(m_watcher.get());
    Place();
    return TRUE;
}

void CProgressBar::Place()
{
    if (!m_control || !m_statusBar || m_placing)
        return;
    QWidget* paneWidget = m_statusBar->GetPaneWidget(m_pane);
    if (!paneWidget)
        return;
    // SetPaneText can resize or move the pane, which calls the watcher and so Place again; the
    // flag stops that inner call.
    m_placing = true;
    // The label is written only while the bar is visible and the pane shows something else, which
    // keeps it from looping through pane events.
    if (m_control->isVisible() && m_statusBar->GetPaneText(m_pane) != m_label)
        m_statusBar->SetPaneText(m_pane, m_label, TRUE);
    const QFontMetrics metrics(m_statusBar->font());
    const int labelWidth = metrics.horizontalAdvance(ToQString(m_label));
    const int blankWidth = metrics.horizontalAdvance(QLatin1Char(' '));
    const QRect pane(paneWidget->mapTo(m_statusBar.data(), QPoint(0, 0)), paneWidget->size());
    int left = pane.left();
    int top = pane.top();
    int right = pane.left() + pane.width();
    int bottom = pane.top() + pane.height();
    // Four blank widths of space separate the bar from the label; with no label the bar starts at
    // the pane's left edge.
    if (!m_label.IsEmpty())
        left += labelWidth + 4 * blankWidth;
    // Example: pane from 0 to 200, label 40 wide, a blank 4 wide, so left is 56; with m_size 50,
    // right is 200 − 144·50/100 = 128.
    right -= (right - left) * (100 - m_size) / 100;
    right = std::max(right, left);
    const int height = bottom - top;
    // A pane 20 high loses 2 at the top and 2 at the bottom.
    top += height / 10;
    bottom -= height / 10;
    const QRect rect(left, top, right - left, bottom - top);
    if (rect != m_lastRect) {
        m_control->setGeometry(rect);
        m_lastRect = rect;
    }
    m_placing = false;
}

int CProgressBar::CurrentPos() const
{
    return m_control ? m_control->value() : 0;
}

int CProgressBar::SetPos(int position)
{
    if (!m_control)
        return 0;
    m_control->show();
    const int previous = CurrentPos();
    m_control->setValue(position);
    return previous;
}

int CProgressBar::OffsetPos(int delta)
{
    return SetPos(CurrentPos() + delta);
}

int CProgressBar::StepIt()
{
    if (!m_control)
        return 0;
    // The control wraps round to its lower end past the upper one.
    int next = CurrentPos() + m_step;
    // Example: range 0–100, position 95, step 10, so next is 105 and wraps to 0 + 5 = 5.
    if (next > m_control->maximum())
        next = m_control->minimum() + (next - m_control->maximum());
    return SetPos(next);
}

int CProgressBar::SetStep(int step)
{
    if (!m_control)
        return 0;
    m_control->show();
    const int previous = m_step;
    m_step = step;
    return previous;
}

BOOL CProgressBar::SetRange(int lower, int upper, int step)
{
    if (!m_control)
        return FALSE;
    m_control->setRange(lower, upper);
    // The new range does not make the bar visible, unlike the position setters.
    m_step = step;
    return TRUE;
}

void CProgressBar::SetSize(int percent)
{
    m_size = percent;
    Place();
}

void CProgressBar::SetText(LPCSTR label)
{
    m_label = label ? label : "";
    Place();
}

COLORREF CProgressBar::SetBarColour(COLORREF colour)
{
    return m_control ? SetRoleColour(m_control, QPalette::Highlight, colour, m_barColour)
                     : CLR_DEFAULT;
}

COLORREF CProgressBar::SetBkColour(COLORREF colour)
{
    return m_control ? SetRoleColour(m_control, QPalette::Base, colour, m_bkColour) : CLR_DEFAULT;
}
