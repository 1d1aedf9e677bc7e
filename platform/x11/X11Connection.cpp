// The program's own connection to the X server: opening it, reading its
// events from the event loop and handing them out, trapping the errors of
// requests, and the functions through which other parts of the program
// watch their own windows on it. Hot keys, the keyboard's layout and other
// programs' windows use the connection from files of their own.
#include "platform/x11/X11Input.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

// X11's headers last: their macros (None, Bool, Status) would break Qt's.
#include "platform/x11/X11Connection.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

using namespace quibel_platform;

int CErrorTrap::s_error = 0;

CErrorTrap::~CErrorTrap()
{
    XSetErrorHandler(m_previous);
    if (CX11Connection* connection = CX11Connection::Instance())
        connection->ScheduleDrain();
}

CX11Connection* CX11Connection::Instance()
{
    static CX11Connection* connection = Open();
    return connection && connection->m_display ? connection : nullptr;
}

QObject* CX11Connection::EventContext() const
{
    return m_notifier;
}

void CX11Connection::ScheduleDrain()
{
    if (m_notifier && !m_drainScheduled) {
        m_drainScheduled = true;
        QTimer::singleShot(0, m_notifier, [this] {
            m_drainScheduled = false;
            ReadEvents();
        });
    }
}

CX11Connection* CX11Connection::Open()
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return nullptr;
    Display* display = XOpenDisplay(name);
    if (!display)
        return nullptr;
    auto* connection = new CX11Connection;
    connection->m_display = display;
    connection->m_numLockMask = FindNumLockMask(display);
    // A held hot key repeats as presses alone, so that its one release
    // tells when the user let go.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(display, True, &detectable);
    if (QCoreApplication::instance()) {
        connection->m_notifier = new QSocketNotifier(
            ConnectionNumber(display), QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(connection->m_notifier, &QSocketNotifier::activated,
            connection->m_notifier, [connection] { connection->ReadEvents(); });
    }
    return connection;
}

unsigned int CX11Connection::FindNumLockMask(Display* display)
{
    unsigned int mask = 0;
    XModifierKeymap* map = XGetModifierMapping(display);
    KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    for (int modifier = 0; map && modifier < 8; ++modifier) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (numLock && map->modifiermap[modifier * map->max_keypermod + k] == numLock)
                mask = 1u << modifier;
        }
    }
    if (map)
        XFreeModifiermap(map);
    return mask;
}

void CX11Connection::ReadEvents()
{
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == KeyPress || event.type == KeyRelease) {
            if (m_keyHandler)
                m_keyHandler(event.xkey);
        } else {
            // A copy: a handler may remove itself.
            const auto handlers = m_eventHandlers;
            for (const auto& handler : handlers)
                handler.second(event);
        }
    }
}

Display* GetProgramDisplay()
{
    CX11Connection* connection = CX11Connection::Instance();
    return connection ? connection->display() : nullptr;
}

int AddX11EventHandler(X11EventHandler handler)
{
    static int lastId = 0;
    CX11Connection* connection = CX11Connection::Instance();
    if (!connection || !handler)
        return 0;
    connection->EventHandlers().emplace_back(++lastId, std::move(handler));
    return lastId;
}

void RemoveX11EventHandler(int id)
{
    if (CX11Connection* connection = CX11Connection::Instance()) {
        auto& handlers = connection->EventHandlers();
        handlers.erase(std::remove_if(handlers.begin(), handlers.end(),
                           [id](const auto& handler) { return handler.first == id; }),
            handlers.end());
    }
}

void ReadPendingX11Events()
{
    if (CX11Connection* connection = CX11Connection::Instance()) {
        XSync(connection->display(), False);
        connection->ReadEventsNow();
    }
}

int TrapX11Errors(const std::function<void()>& calls)
{
    CX11Connection* connection = CX11Connection::Instance();
    if (!connection)
        return BadImplementation;
    CErrorTrap trap(connection->display());
    calls();
    return trap.Check();
}
