/*
 * Converts Qt's drag events on one widget into OLE drop-target calls. Register picks the widget (a
 * view's drop widget, otherwise the window's) and installs a CFilter on it. The filter converts
 * each DragEnter, DragMove, DragLeave and Drop into OnDragEnter, OnDragOver, OnDragLeave or
 * OnDrop, translating the event's buttons, modifiers, point and mime data. It keeps the last data,
 * key state and point, so a timer can repeat OnDragOver while the cursor rests. The default
 * handlers forward to the window when it is a CView. Revoke, or destroying the target, removes the
 * filter and restores the widget's acceptDrops.
 */
#include "platform/afx/OleDropTarget.h"

#include "platform/afx/View.h"
#include "platform/window/Wnd.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QTimer>
#include <QWidget>

namespace {

// A left-button drag with Ctrl held gives MK_LBUTTON|MK_CONTROL, 0x0009.
DWORD KeyStateOf(const QDropEvent& event)
{
    DWORD state = 0;
    const Qt::MouseButtons buttons = event.buttons();
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (buttons & Qt::LeftButton)
        state |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        state |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        state |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        state |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        state |= MK_CONTROL;
    if (modifiers & Qt::AltModifier)
        state |= MK_ALT;
    return state;
}

// When several bits are set, move wins over copy and copy over link: COPY|MOVE (3) gives
// MoveAction.
Qt::DropAction ActionOf(DROPEFFECT effect)
{
    if (effect & DROPEFFECT_MOVE)
        return Qt::MoveAction;
    if (effect & DROPEFFECT_COPY)
        return Qt::CopyAction;
    if (effect & DROPEFFECT_LINK)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

// The point is in the widget's coordinates, rounded to whole pixels.
POINT PointOf(const QDropEvent& event)
{
    const QPoint at = event.position().toPoint();
    return POINT {at.x(), at.y()};
}

} // namespace

// Takes the drag events of the registered window's widget before the widget
// sees them, and repeats the last drag-over while the cursor rests.
class COleDropTarget::CFilter : public QObject
{
public:
    // The widget's own acceptDrops setting is remembered so the destructor can restore it;
    // accepting drops is needed for Qt to send drag events to the widget at all.
    CFilter(COleDropTarget& target, CWnd* window, QWidget* widget)
        : m_target(target)
        , m_window(window)
        , m_widget(widget)
        , m_hadAcceptDrops(widget->acceptDrops())
    {
        m_repeat.setInterval(kRepeatInterval);
        connect(&m_repeat, &QTimer::timeout, this, [this] { Repeat(); });
        widget->setAcceptDrops(true);
        widget->installEventFilter(this);
    }

    ~CFilter() override
    {
        // If the widget was destroyed first, the QPointer is null and there is nothing left to
        // restore.
        if (m_widget) {
            m_widget->removeEventFilter(this);
            m_widget->setAcceptDrops(m_hadAcceptDrops);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Events of any other watched object pass through untouched.
        if (watched != m_widget)
            return false;
        switch (event->type()) {
        case QEvent::DragEnter: {
            auto* enter = static_cast<QDragEnterEvent*>(event);
            Track(*enter);
            const DROPEFFECT effect = m_target.OnDragEnter(m_window, &m_data, m_keyState, m_point);
            // Accepted whatever the answer, or Qt would not tell of the
            // moves that follow, which OLE always does.
            enter->setDropAction(ActionOf(effect));
            enter->accept();
            // start() restarts the interval, so repeats come only after kRepeatInterval
            // milliseconds without a new event.
            m_repeat.start();
            return true;
        }
        case QEvent::DragMove: {
            auto* move = static_cast<QDragMoveEvent*>(event);
            Track(*move);
            // A NONE answer makes Answer ignore the move, so Qt shows the no-drop cursor until a
            // later answer accepts.
            Answer(*move, m_target.OnDragOver(m_window, &m_data, m_keyState, m_point));
            m_repeat.start();
            return true;
        }
        case QEvent::DragLeave:
            m_repeat.stop();
            m_target.OnDragLeave(m_window);
            // Released so the data object no longer reads the drag that has left.
            m_data.Release();
            event->accept();
            return true;
        case QEvent::Drop: {
            m_repeat.stop();
            auto* drop = static_cast<QDropEvent*>(event);
            Track(*drop);
            // As OLE does, the drop's effect is a last drag-over's.
            const DROPEFFECT effect = m_target.OnDragOver(m_window, &m_data, m_keyState, m_point);
            BOOL dropped = FALSE;
            // A drop the view rejects with DROPEFFECT_NONE reaches it as a leave instead, so each
            // enter still ends in a leave or a drop.
            if (effect != DROPEFFECT_NONE)
                dropped = m_target.OnDrop(m_window, &m_data, effect, m_point);
            else
                m_target.OnDragLeave(m_window);
            m_data.Release();
            // Qt reports the action back to the drag's source only when OnDrop succeeded;
            // otherwise the source sees the drop ignored.
            Answer(*drop, dropped ? effect : DROPEFFECT_NONE);
            return true;
        }
        default:
            return false;
        }
    }

private:
    void Track(const QDropEvent& event)
    {
        m_data.Attach(event.mimeData());
        m_keyState = KeyStateOf(event);
        m_point = PointOf(event);
    }

    static void Answer(QDropEvent& event, DROPEFFECT effect)
    {
        if (effect == DROPEFFECT_NONE) {
            event.setDropAction(Qt::IgnoreAction);
            event.ignore();
            return;
        }
        event.setDropAction(ActionOf(effect));
        event.accept();
    }

    void Repeat()
    {
        if (!m_widget) {
            m_repeat.stop();
            return;
        }
        // The repeated answer is discarded: the cursor Qt shows keeps the effect of the last real
        // event.
        m_target.OnDragOver(m_window, &m_data, m_keyState, m_point);
    }

    COleDropTarget& m_target;
    CWnd* m_window;
    QPointer<QWidget> m_widget;
    bool m_hadAcceptDrops;
    COleDataObject m_data;
    DWORD m_keyState = 0;
    POINT m_point {0, 0};
    QTimer m_repeat;
};

COleDropTarget::COleDropTarget() = default;

COleDropTarget::~COleDropTarget()
{
    Revoke();
}

BOOL COleDropTarget::Register(CWnd* window)
{
    // A second Register fails until Revoke removes the first filter.
    if (m_filter || !window)
        return FALSE;
    auto* view = dynamic_cast<CView*>(window);
    QWidget* widget = view ? view->GetDropWidget() : window->GetWindowWidget();
    if (!widget)
        return FALSE;
    m_filter = std::make_unique<CFilter>(*this, window, widget);
    return TRUE;
}

void COleDropTarget::Revoke()
{
    // Resetting destroys the filter, which removes itself from the widget.
    m_filter.reset();
}

DROPEFFECT COleDropTarget::OnDragEnter(
    CWnd* window, COleDataObject* data, DWORD keyState, POINT point)
{
    auto* view = dynamic_cast<CView*>(window);
    return view ? view->OnDragEnter(data, keyState, point) : DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragOver(
    CWnd* window, COleDataObject* data, DWORD keyState, POINT point)
{
    auto* view = dynamic_cast<CView*>(window);
    return view ? view->OnDragOver(data, keyState, point) : DROPEFFECT_NONE;
}

void COleDropTarget::OnDragLeave(CWnd* window)
{
    if (auto* view = dynamic_cast<CView*>(window))
        view->OnDragLeave();
}

BOOL COleDropTarget::OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, POINT point)
{
    auto* view = dynamic_cast<CView*>(window);
    return view ? view->OnDrop(data, effect, point) : FALSE;
}
