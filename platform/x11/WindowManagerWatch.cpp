#include "platform/x11/WindowManagerWatch.h"

#include "platform/x11/X11Input.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <functional>
#include <iterator>
#include <utility>

// X11's headers last: their macros would break Qt's.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

class CWindowFollower : public QObject
{
public:
    CWindowFollower(QWidget* window, std::function<void()> follow)
        : m_window(window)
        , m_follow(std::move(follow))
    {
        window->installEventFilter(this);
    }
    ~CWindowFollower() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::WinIdChange)
            m_follow();
        return false;
    }

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_follow;
};

// Whether an event the program has not read yet is one `wanted` takes; each
// stays in the queue.
bool IsQueued(const std::function<bool(const XEvent&)>& wanted)
{
    struct CSearch
    {
        const std::function<bool(const XEvent&)>* wanted;
        bool found;
    } search {&wanted, false};
    XEvent event {};
    XCheckIfEvent(
        GetProgramDisplay(), &event,
        [](Display*, XEvent* each, XPointer argument) -> Bool {
            auto* search = reinterpret_cast<CSearch*>(argument);
            search->found = search->found || (*search->wanted)(*each);
            return False;
        },
        reinterpret_cast<XPointer>(&search));
    return search.found;
}

} // namespace

CWindowManagerWatch::~CWindowManagerWatch()
{
    Stop();
}

bool CWindowManagerWatch::Watch(QWidget* window)
{
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    Display* display = GetProgramDisplay();
    if (!display)
        return false;
    const auto id = static_cast<unsigned long>(window->winId());
    if (id == m_window)
        return true;
    Stop();
    m_widget = window;
    m_window = id;
    m_stateAtom = XInternAtom(display, "_NET_WM_STATE", False);
    m_workAreaAtom = XInternAtom(display, "_NET_WORKAREA", False);
    m_current = QRect();
    m_awaitsPlace = false;
    m_latest = QRect();
    m_normal = QRect();
    m_beforeNotice = QRect();
    m_sizedSinceNotice = false;
    m_frame = 0;
    m_handler = AddX11EventHandler([this](const XEvent& event) { OnEvent(event); });
    m_follower = std::make_unique<CWindowFollower>(window, [this] { Follow(); });
    if (!SelectInput()) {
        Stop();
        return false;
    }
    // The place, size and state it has now, until the window manager changes
    // them.
    XWindowAttributes attributes {};
    Window child = 0;
    int x = 0;
    int y = 0;
    bool placed = false;
    TrapX11Errors([&] {
        placed = XGetWindowAttributes(display, m_window, &attributes)
            && XTranslateCoordinates(
                display, m_window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    });
    m_state = ReadState(false, &m_directions);
    FollowFrame();
    m_mapped = placed && attributes.map_state != IsUnmapped;
    if (placed) {
        m_current = QRect(x, y, attributes.width, attributes.height);
        m_inParent = QPoint(attributes.x, attributes.y);
        m_inParentKnown = true;
        // The place Qt gives the window before it shows.
        if (m_state == EState::Normal)
            m_normal = m_current;
    }
    return true;
}

bool CWindowManagerWatch::SelectInput()
{
    Display* display = GetProgramDisplay();
    if (!display)
        return false;
    // The screen's size and the area the desktop leaves to windows too: the
    // window manager fits a maximised window to them when they change.
    const Window root = DefaultRootWindow(display);
    TrapX11Errors([&] {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes(display, root, &attributes))
            XSelectInput(display, root,
                attributes.your_event_mask | StructureNotifyMask | PropertyChangeMask);
    });
    return TrapX11Errors([&] {
        XSelectInput(display, m_window, StructureNotifyMask | PropertyChangeMask);
    }) == 0;
}

void CWindowManagerWatch::Follow()
{
    // Between the old window and the new one the widget has none; asking
    // for its id then would make one.
    const auto id = m_widget ? static_cast<unsigned long>(m_widget->internalWinId()) : 0;
    if (!m_window || id == 0 || id == m_window)
        return;
    m_window = id;
    if (!SelectInput()) {
        Stop();
        return;
    }
    // The new window is not yet on the screen, and it lies in no frame of
    // the window manager's: the state and place count again once it says.
    SettleBeforeNotice();
    m_state = ReadState(false, &m_directions);
    m_frame = 0;
    m_mapped = false;
    m_inParentKnown = false;
    m_awaitsPlace = false;
}

void CWindowManagerWatch::Stop()
{
    if (m_handler)
        RemoveX11EventHandler(m_handler);
    m_handler = 0;
    m_window = 0;
}

QRect CWindowManagerWatch::LastNormalGeometry()
{
    if (!m_window)
        return QRect();
    ReadPendingX11Events();
    QRect normal = m_latest.isValid() ? m_latest : m_normal;
    if (m_state != EState::Normal && m_beforeNotice.isValid() && m_sizedSinceNotice)
        normal = m_beforeNotice;
    return normal.isValid() ? Logical(normal) : QRect();
}

void CWindowManagerWatch::OnEvent(const XEvent& event)
{
    switch (event.type) {
    case ConfigureNotify: {
        const XConfigureEvent& configure = event.xconfigure;
        if (IsScreenNotice(event)) {
            OnScreenNotice();
            return;
        }
        if (m_frame != 0 && configure.window == m_frame) {
            OnFramePlace(QPoint(configure.x, configure.y));
            return;
        }
        if (configure.window != m_window)
            return;
        const QSize size(configure.width, configure.height);
        // The window manager's own notice gives the place on the screen; the
        // server's gives it in the window manager's frame, which has not
        // moved with it (the window manager says so when it moves).
        if (configure.send_event) {
            OnPlace(QRect(QPoint(configure.x, configure.y), size), false);
            return;
        }
        // Put in another parent, the window is where it was on the screen
        // until the window manager says otherwise.
        const QPoint inParent(configure.x, configure.y);
        const QPoint place
            = m_current.topLeft() + (m_inParentKnown ? inParent - m_inParent : QPoint());
        m_inParent = inParent;
        m_inParentKnown = true;
        OnPlace(QRect(place, size), true);
        return;
    }
    case ReparentNotify:
        if (event.xreparent.window == m_window) {
            m_inParentKnown = false;
            FollowFrame();
        }
        return;
    case MapNotify:
    case UnmapNotify:
        if (event.xany.window != m_window)
            return;
        // Taken off the screen maximised, the window comes back at whatever
        // size the window manager finds: what it did before tells its order.
        if (event.type == UnmapNotify && m_state != EState::Normal)
            SettleBeforeNotice();
        m_mapped = event.type == MapNotify;
        return;
    case PropertyNotify:
        if (IsScreenNotice(event))
            OnScreenNotice();
        else if (event.xproperty.window == m_window && event.xproperty.atom == m_stateAtom
            && !event.xproperty.send_event) {
            const bool deleted = event.xproperty.state == PropertyDelete;
            unsigned directions = 0;
            const EState now = ReadState(deleted, &directions);
            OnStateNotice(now, directions);
            // Off the screen, the window loses its state as the window
            // manager lets it go or takes it in; Qt keeps the state it is
            // to come back in.
            if (deleted && m_mapped)
                TellStateDeleted(event);
        }
        return;
    default:
        return;
    }
}

bool CWindowManagerWatch::IsScreenNotice(const XEvent& event) const
{
    Display* display = GetProgramDisplay();
    const Window root = DefaultRootWindow(display);
    if (event.type == ConfigureNotify)
        return event.xconfigure.window == root;
    return event.type == PropertyNotify && event.xproperty.window == root
        && event.xproperty.atom == m_workAreaAtom;
}

void CWindowManagerWatch::OnScreenNotice()
{
    // A change of a maximised window after this is the window manager
    // fitting it to the new screen or area, not a step of maximising.
    if (m_state != EState::Normal)
        SettleBeforeNotice();
}

void CWindowManagerWatch::FollowFrame()
{
    Display* display = GetProgramDisplay();
    unsigned long frame = 0;
    TrapX11Errors([&] {
        const unsigned long top = TopLevelAncestor(m_window);
        frame = top != m_window ? top : 0;
    });
    if (frame == m_frame)
        return;
    m_frame = frame;
    m_framePlaceKnown = false;
    m_frameMoved = false;
    m_placeFramed.reset();
    // Where the window first shows in a new frame is the window manager's
    // place for it, which counts.
    m_frameNew = true;
    if (frame == 0)
        return;
    TrapX11Errors([&] {
        XWindowAttributes attributes {};
        if (!XGetWindowAttributes(display, frame, &attributes))
            return;
        XSelectInput(display, frame, attributes.your_event_mask | StructureNotifyMask);
        m_framePlace = QPoint(attributes.x, attributes.y);
        m_framePlaceKnown = true;
        // The frame's moves until now were told to nobody: the window's
        // notices of them, still on their way, count until one tells of the
        // place the window has now.
        int x = 0;
        int y = 0;
        Window child = 0;
        if (XTranslateCoordinates(
                display, m_window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
            m_placeFramed = QPoint(x, y);
    });
}

void CWindowManagerWatch::PassedPlaceFramed(const QPoint& place)
{
    m_frameNew = m_frameNew && m_placeFramed && place != *m_placeFramed;
}

void CWindowManagerWatch::OnFramePlace(const QPoint& place)
{
    if (!m_framePlaceKnown || place != m_framePlace)
        m_frameMoved = true;
    m_framePlace = place;
    m_framePlaceKnown = true;
    // Told after every notice the window had before the watch listened.
    m_frameNew = false;
}

void CWindowManagerWatch::OnPlace(const QRect& geometry, bool fromServer)
{
    // A window manager that moves and sizes the window at once follows the
    // server's notice of the size with its own of the place: one change.
    // A notice that changes nothing (a restacking) starts no change.
    const bool completes = !fromServer && m_awaitsPlace && geometry.size() == m_current.size();
    if (geometry == m_current) {
        // The window manager telling of a move of the frame that brought the
        // window where it was known to be already (read as the watch began):
        // that move is told, and a later move of the window alone is the
        // frame drawn anew.
        if (!fromServer) {
            m_frameMoved = false;
            PassedPlaceFramed(geometry.topLeft());
        }
        m_awaitsPlace = m_awaitsPlace && fromServer;
        return;
    }
    const bool resized = geometry.size() != m_current.size();
    // Moved while its frame stayed where it was: the window manager drew its
    // frame anew (fluxbox drops its border before it maximises).
    const bool frameRedrawn = !resized && !completes && m_frame != 0 && m_framePlaceKnown
        && !m_frameMoved && !m_frameNew;
    m_frameMoved = false;
    PassedPlaceFramed(geometry.topLeft());
    m_awaitsPlace = fromServer;
    m_current = geometry;
    if (!m_mapped)
        return;
    if (m_state != EState::Normal) {
        // A move alone is the window manager setting its frame right.
        m_sizedSinceNotice = m_sizedSinceNotice || resized;
        return;
    }
    if (frameRedrawn)
        return;
    if (!completes && m_latest.isValid())
        m_normal = m_latest;
    m_latest = geometry;
}

void CWindowManagerWatch::OnStateNotice(EState now, unsigned directions)
{
    // Said maximised, the last change was the window manager's step towards
    // it, unless the window manager sizes the window after it says so; else
    // the change stands.
    if (m_state == EState::Normal && now == EState::Normal && m_latest.isValid())
        m_normal = m_latest;
    if (m_state == EState::Normal && now != EState::Normal) {
        m_beforeNotice = m_latest;
        m_sizedSinceNotice = false;
    } else if (now == EState::Normal) {
        // Un-maximised, a window manager that said the state first gives
        // the user's size back after saying so, and it counts then.
        m_beforeNotice = QRect();
    } else if (now == EState::Unknown || now != m_state || directions != m_directions) {
        // One that maximises a direction at a time says each; a notice that
        // changes no direction (the window took the focus) is no step.
        m_sizedSinceNotice = false;
    }
    m_state = now;
    m_directions = directions;
    m_latest = QRect();
    m_awaitsPlace = false;
}

void CWindowManagerWatch::TellStateDeleted(const XEvent& deleted) const
{
    Display* display = GetProgramDisplay();
    XEvent notice = deleted;
    notice.xproperty.state = PropertyNewValue;
    // Without an event mask the event goes to the client that made the
    // window.
    TrapX11Errors([&] {
        XSendEvent(display, notice.xproperty.window, False, NoEventMask, &notice);
        XFlush(display);
    });
}

std::optional<bool> CWindowManagerWatch::IsMaximised()
{
    if (!m_window)
        return std::nullopt;
    ReadPendingX11Events();
    if (m_state == EState::Unknown)
        return std::nullopt;
    constexpr unsigned kBothDirections = 3;
    return (m_directions & kBothDirections) == kBothDirections;
}

void CWindowManagerWatch::SettleBeforeNotice()
{
    if (m_beforeNotice.isValid() && m_sizedSinceNotice)
        m_normal = m_beforeNotice;
    m_beforeNotice = QRect();
    m_sizedSinceNotice = false;
}

CWindowManagerWatch::EState CWindowManagerWatch::ReadState(bool deleted, unsigned* directions) const
{
    *directions = 0;
    if (deleted)
        return EState::Normal;
    Display* display = GetProgramDisplay();
    if (!display || !m_window)
        return EState::Unknown;
    const Atom states[] = {XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False),
        XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False),
        XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False)};
    bool read = false;
    unsigned found = 0;
    TrapX11Errors([&] {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        read = XGetWindowProperty(display, m_window, m_stateAtom, 0, 64, False, XA_ATOM, &type,
                   &format, &count, &left, &data)
            == Success;
        if (read && data && format == 32) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count; ++i) {
                for (unsigned bit = 0; bit < std::size(states); ++bit) {
                    if (atoms[i] == states[bit])
                        found |= 1u << bit;
                }
            }
        }
        if (data)
            XFree(data);
    });
    // The answer comes after every event the server sent before it: a later
    // notice among them made what was read that notice's.
    if (!read || IsStateNoticeQueued())
        return EState::Unknown;
    *directions = found;
    return found != 0 ? EState::Maximised : EState::Normal;
}

bool CWindowManagerWatch::IsStateNoticeQueued() const
{
    return IsQueued([this](const XEvent& event) {
        return event.type == PropertyNotify && event.xproperty.window == m_window
            && event.xproperty.atom == m_stateAtom;
    });
}

QRect CWindowManagerWatch::Logical(const QRect& native) const
{
    const qreal ratio = m_widget ? m_widget->devicePixelRatioF() : 1.0;
    if (ratio <= 0 || ratio == 1.0)
        return native;
    return QRect(qRound(native.x() / ratio), qRound(native.y() / ratio),
        qRound(native.width() / ratio), qRound(native.height() / ratio));
}
