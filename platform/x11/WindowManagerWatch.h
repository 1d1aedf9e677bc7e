// What the window manager says of one of the program's top-level windows on
// X: each change of the window's place or size and each change of its
// _NET_WM_STATE, taken in the order the server sent them, whenever the
// program gets to read them. So the place and size the user last gave the
// window is known apart from the ones the window manager sets on its way to
// the maximised state, whatever their shape and however briefly the user's
// lasted, also when the program was too busy to look for seconds.
//
// A change counts under the state the last state notice before it left. A
// window manager that says the state after the size (fluxbox maximises the
// height, says so, then the width) makes its step of maximising the last
// change before the notice that says maximised: that change never counts.
// One that says the state first sizes the window after its last notice, and
// then the change before the notice was the user's: which of the two it was
// is known once the window manager goes on, un-maximises or hides the window,
// when the screen or the area the desktop leaves to windows changes (after
// which the window manager fits the window to it), or when the program asks.
// A move alone after the notice is the window manager setting its frame
// right, and tells nothing; so is a move while the window manager's frame
// around the window stays where it was: the window manager drew its frame
// anew (fluxbox drops its border before it says maximised).
// Un-maximising the same way, it gives back the size it kept before saying
// so: a size the watch has from before, or one of its own (fluxbox taking a
// window back from the tray keeps the maximised size it finds), which is no
// size of the user's; nor are changes while the window is off the screen.
// A notice's value is read when the notice is handled; when a later one is
// already on its way what was read is the later one's, and changes under a
// state not known do not count.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>

#include <memory>
#include <optional>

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
    // Whether the window manager keeps the window maximised in both
    // directions, reading what the server has sent until now; nothing when
    // the watch does not know.
    std::optional<bool> IsMaximised();

private:
    // What the window manager's state said at a point of the server's order.
    enum class EState
    {
        Normal,
        Maximised,
        Unknown
    };

    void Stop();
    // Turns to the window Qt made anew for the widget. It starts at the
    // widget's place and size, which are not the user's own: the last
    // normal ones stay until the window manager tells of new ones.
    void Follow();
    // Listens to the X server for the window's changes; false when the
    // server refused.
    bool SelectInput();
    void OnEvent(const union _XEvent& event);
    // A notice of the window's place and size: the server's own (`fromServer`,
    // whose place is worked out from the window's move in its parent) or the
    // window manager's.
    void OnPlace(const QRect& geometry, bool fromServer);
    void OnStateNotice(EState now, unsigned directions);
    // Qt reads the state at each new value of the property, but not when the
    // window manager deletes it (fluxbox does once no state is left on a
    // shown window): it would keep the window maximised. A notice of a new
    // value, sent to Qt alone, has it read the state again and find none.
    void TellStateDeleted(const union _XEvent& deleted) const;
    // The screen's size or the area the desktop leaves to windows changed.
    bool IsScreenNotice(const union _XEvent& event) const;
    void OnScreenNotice();
    // Decides whether the last change before the window manager said
    // maximised was the user's, by whether it sized the window after
    // saying so.
    void SettleBeforeNotice();
    // The state, and in `directions` which of maximised vertically,
    // horizontally and full screen it says (one bit each).
    EState ReadState(bool deleted, unsigned* directions) const;
    bool IsStateNoticeQueued() const;
    // Follows the window manager's frame around the window, where the window
    // is now: its ancestor just below the root.
    void FollowFrame();
    // A notice of the window's place at `place`: once one brings the window
    // where it was as the watch began listening to its frame, the window's
    // moves no longer count whatever the frame did.
    void PassedPlaceFramed(const QPoint& place);
    void OnFramePlace(const QPoint& place);
    QRect Logical(const QRect& native) const;

    QPointer<QWidget> m_widget;
    unsigned long m_window = 0;
    unsigned long m_stateAtom = 0;
    unsigned long m_workAreaAtom = 0;
    int m_handler = 0;
    // Tells of the widget's window made anew; it stays with a stopped watch,
    // which it may be stopping.
    std::unique_ptr<QObject> m_follower;
    EState m_state = EState::Unknown;
    unsigned m_directions = 0;
    // The rectangles are in the server's pixels. The window's place and size
    // as the notices until now make them.
    QRect m_current;
    // Where the window lies in its parent, as the server last said; not
    // known since the window went into another parent.
    QPoint m_inParent;
    bool m_inParentKnown = false;
    // Shown on the screen, as the server last said.
    bool m_mapped = false;
    // The window manager's frame (0 for none) and its place in its parent
    // as the server last said; whether it moved since the window's last
    // change or the window manager's last notice of the window's place (or
    // where it was is not known), and whether the window's changes count
    // whatever the frame did: those from before the watch listened to the
    // frame, until one brings the window to the place it had then
    // (m_placeFramed), or the frame's first notice comes.
    unsigned long m_frame = 0;
    QPoint m_framePlace;
    bool m_framePlaceKnown = false;
    bool m_frameMoved = false;
    bool m_frameNew = false;
    std::optional<QPoint> m_placeFramed;
    // The server's notice of a new size came; the window manager's notice
    // of the place, which completes the same change, has not.
    bool m_awaitsPlace = false;
    // The last change made while the window was normal since the last state
    // notice: the user's unless the next notice says maximised.
    QRect m_latest;
    // The user's last normal place and size before m_latest.
    QRect m_normal;
    // The last change before the window manager said maximised: its own
    // step when it sizes the window before it says so (the last notice of
    // the maximising is a state), the user's when it says so first (a
    // change follows the last state notice: m_sizedSinceNotice).
    QRect m_beforeNotice;
    bool m_sizedSinceNotice = false;
};
