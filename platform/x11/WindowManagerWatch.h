// What the window manager says of one of the program's top-level windows on
// X: at each change of the window's place or size, whether it keeps the
// window maximised in either direction or full screen (its _NET_WM_STATE).
// So the place and size the user last gave the window is known apart from
// the ones the window manager sets on its way to the maximised state,
// whatever their shape and however briefly the user's lasted. The state is
// read as each change is handled: what the window manager sends with a
// size (fluxbox maximises the height, says so, then the width) reaches the
// program before the answer, and one that says the state first has said it
// before the size comes.
#pragma once

#include <QPointer>
#include <QRect>

#include <memory>

class QObject;
class QWidget;

class CWindowManagerWatch
{
public:
    CWindowManagerWatch() = default;
    ~CWindowManagerWatch();
    CWindowManagerWatch(const CWindowManagerWatch&) = delete;
    CWindowManagerWatch& operator=(const CWindowManagerWatch&) = delete;

    // Watches the widget's window, and the one Qt makes anew in its place
    // (when a child that draws through OpenGL joins it, say); false where
    // the window is no X window (another Qt platform) or there is no X server.
    bool Watch(QWidget* window);
    bool IsWatching() const { return m_window != 0; }
    // The place and size (as the widget's geometry gives them) that the
    // window last had while the window manager kept it maximised in no
    // direction, reading what the server has sent until now; invalid when
    // the watch saw none.
    QRect LastNormalGeometry();

private:
    void Stop();
    // Turns to the window Qt made anew for the widget. It starts at the
    // widget's place and size, which are not the user's own: the last
    // normal ones stay until the window manager tells of new ones.
    void Follow();
    // Listens to the X server for the window's changes; false when the
    // server refused.
    bool SelectInput();
    void OnEvent(const union _XEvent& event);
    void OnConfigure(const QRect& geometry);
    // Whether the window manager keeps the window maximised in some
    // direction or full screen.
    bool IsMaximised() const;
    QRect Logical(const QRect& native) const;

    QPointer<QWidget> m_widget;
    unsigned long m_window = 0;
    int m_handler = 0;
    // Tells of the widget's window made anew; it stays with a stopped watch,
    // which it may be stopping.
    std::unique_ptr<QObject> m_follower;
    // In the server's pixels.
    QRect m_lastNormal;
};
