#include "platform/x11/WindowManagerWatch.h"

#include "platform/x11/X11Input.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <functional>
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
    m_lastNormal = QRect();
    m_handler = AddX11EventHandler([this](const XEvent& event) { OnEvent(event); });
    m_follower = std::make_unique<CWindowFollower>(window, [this] { Follow(); });
    if (!SelectInput()) {
        Stop();
        return false;
    }
    // The place and size it has now, until the window manager changes them.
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
    if (placed)
        OnConfigure(QRect(x, y, attributes.width, attributes.height));
    return true;
}

bool CWindowManagerWatch::SelectInput()
{
    Display* display = GetProgramDisplay();
    return display
        && TrapX11Errors([&] { XSelectInput(display, m_window, StructureNotifyMask); }) == 0;
}

void CWindowManagerWatch::Follow()
{
    // Between the old window and the new one the widget has none; asking
    // for its id then would make one.
    const auto id = m_widget ? static_cast<unsigned long>(m_widget->internalWinId()) : 0;
    if (!m_window || id == 0 || id == m_window)
        return;
    m_window = id;
    if (!SelectInput())
        Stop();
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
    return m_lastNormal.isValid() ? Logical(m_lastNormal) : QRect();
}

void CWindowManagerWatch::OnEvent(const XEvent& event)
{
    Display* display = GetProgramDisplay();
    if (!display || event.type != ConfigureNotify || event.xconfigure.window != m_window)
        return;
    const XConfigureEvent& configure = event.xconfigure;
    // The window manager's own notice gives the place on the screen; the
    // server's gives it in the window manager's frame.
    int x = configure.x;
    int y = configure.y;
    if (!configure.send_event) {
        Window child = 0;
        TrapX11Errors([&] {
            XTranslateCoordinates(
                display, m_window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        });
    }
    OnConfigure(QRect(x, y, configure.width, configure.height));
}

void CWindowManagerWatch::OnConfigure(const QRect& geometry)
{
    if (!IsMaximised())
        m_lastNormal = geometry;
}

bool CWindowManagerWatch::IsMaximised() const
{
    Display* display = GetProgramDisplay();
    if (!display || !m_window)
        return false;
    const Atom states[] = {XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False),
        XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False),
        XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False)};
    bool maximised = false;
    TrapX11Errors([&] {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, m_window, XInternAtom(display, "_NET_WM_STATE", False), 0,
                64, False, XA_ATOM, &type, &format, &count, &left, &data)
                == Success
            && data && format == 32) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count; ++i) {
                for (Atom state : states)
                    maximised = maximised || atoms[i] == state;
            }
        }
        if (data)
            XFree(data);
    });
    return maximised;
}

QRect CWindowManagerWatch::Logical(const QRect& native) const
{
    const qreal ratio = m_widget ? m_widget->devicePixelRatioF() : 1.0;
    if (ratio <= 0 || ratio == 1.0)
        return native;
    return QRect(qRound(native.x() / ratio), qRound(native.y() / ratio),
        qRound(native.width() / ratio), qRound(native.height() / ratio));
}
