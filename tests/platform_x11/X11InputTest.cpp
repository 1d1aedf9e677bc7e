// Global hot keys, synthesised key strokes and other programs' windows on a
// real X server. ctest runs this program under xvfb-run; without an X
// server every test is skipped and says so.
#include "platform/x11/X11Input.h"
#include "platform/errors/WinError.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/window/Wnd.h"
#include "support/EventPump.h"
#include "support/RecordingWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>

// X11's headers last: their macros would break Qt's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

// Another X client: the program that holds keys and shows windows.
class X11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (display && *display)
            m_other = XOpenDisplay(display);
        if (!m_other)
            GTEST_SKIP() << "no X server: DISPLAY is not set or cannot be opened (ctest runs "
                            "this program under xvfb-run, which tools/install-deps.sh installs)";
    }
    void TearDown() override
    {
        if (m_other)
            XCloseDisplay(m_other);
    }

    // A mapped top-level window of the other client with the X11 class.
    Window ShowWindowOfClass(const char* x11Class, int x, int y, const char* title)
    {
        Window root = DefaultRootWindow(m_other);
        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        Window window = XCreateWindow(m_other, root, x, y, 200, 150, 0, CopyFromParent, InputOutput,
            CopyFromParent, CWOverrideRedirect, &attributes);
        XClassHint hint {const_cast<char*>("name"), const_cast<char*>(x11Class)};
        XSetClassHint(m_other, window, &hint);
        XStoreName(m_other, window, title);
        XMapRaised(m_other, window);
        XSync(m_other, False);
        EXPECT_TRUE(testenv::PumpUntil([&] {
            XWindowAttributes state;
            return XGetWindowAttributes(m_other, window, &state) && state.map_state == IsViewable;
        }));
        return window;
    }

    static void Press(std::initializer_list<UINT> keys)
    {
        for (UINT key : keys)
            keybd_event(static_cast<BYTE>(key), 0, 0, 0);
        for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
            keybd_event(static_cast<BYTE>(*key), 0, KEYEVENTF_KEYUP, 0);
    }

    Display* m_other = nullptr;
};

} // namespace

TEST_F(X11Test, ARegisteredHotKeyReachesItsWindowWhenPressed)
{
    testenv::CRecordingWindow window;
    ASSERT_TRUE(RegisterHotKey(window.GetSafeHwnd(), 0x0251, MOD_CONTROL | MOD_ALT, 'Q'));
    // The same keys cannot be had twice.
    EXPECT_FALSE(RegisterHotKey(window.GetSafeHwnd(), 0x0252, MOD_CONTROL | MOD_ALT, 'Q'));
    EXPECT_EQ(GetLastError(), ERROR_HOTKEY_ALREADY_REGISTERED);

    Press({VK_CONTROL, VK_MENU, 'Q'});
    ASSERT_TRUE(testenv::PumpUntil([&] { return window.Count(WM_HOTKEY) == 1; }));
    testenv::RecordedMessage message = window.Messages(WM_HOTKEY)[0];
    EXPECT_EQ(message.wParam, 0x0251u);
    EXPECT_EQ(message.lParam, static_cast<LPARAM>(MAKELONG(MOD_CONTROL | MOD_ALT, 'Q')));

    // Once unregistered the key is the focused program's again; a second
    // hot key pressed after it shows that nothing came before it.
    ASSERT_TRUE(RegisterHotKey(window.GetSafeHwnd(), 2, MOD_SHIFT, VK_F5));
    EXPECT_TRUE(UnregisterHotKey(window.GetSafeHwnd(), 0x0251));
    EXPECT_FALSE(UnregisterHotKey(window.GetSafeHwnd(), 0x0251));
    Press({VK_CONTROL, VK_MENU, 'Q'});
    Press({'Q'});
    Press({VK_SHIFT, VK_F5});
    ASSERT_TRUE(testenv::PumpUntil([&] { return window.Count(WM_HOTKEY) == 2; }));
    EXPECT_EQ(window.Messages(WM_HOTKEY)[1].wParam, 2u);
    EXPECT_TRUE(UnregisterHotKey(window.GetSafeHwnd(), 2));
}

TEST_F(X11Test, AHeldHotKeyComesWhenLetGoAndItsModifiersAreUp)
{
    // While the key is down X gives the whole keyboard to the program that
    // grabbed it: keys synthesised for another window then would come back.
    testenv::CRecordingWindow window;
    ASSERT_TRUE(RegisterHotKey(window.GetSafeHwnd(), 7, MOD_CONTROL | MOD_SHIFT, VK_F7));
    for (UINT key : {VK_CONTROL, VK_SHIFT, VK_F7})
        keybd_event(static_cast<BYTE>(key), 0, 0, 0);
    // Held as a person holds it.
    testenv::PumpFor(150);
    EXPECT_EQ(window.Count(WM_HOTKEY), 0u);
    keybd_event(static_cast<BYTE>(VK_F7), 0, KEYEVENTF_KEYUP, 0);
    // Ctrl and Shift are still held: a Ctrl synthesised now would meet them.
    testenv::PumpFor(100);
    EXPECT_EQ(window.Count(WM_HOTKEY), 0u);
    keybd_event(static_cast<BYTE>(VK_SHIFT), 0, KEYEVENTF_KEYUP, 0);
    keybd_event(static_cast<BYTE>(VK_CONTROL), 0, KEYEVENTF_KEYUP, 0);
    ASSERT_TRUE(testenv::PumpUntil([&] { return window.Count(WM_HOTKEY) == 1; }));
    EXPECT_EQ(window.Messages(WM_HOTKEY)[0].wParam, 7u);

    // A modifier held on for long does not keep the hot key back for good.
    keybd_event(static_cast<BYTE>(VK_CONTROL), 0, 0, 0);
    keybd_event(static_cast<BYTE>(VK_SHIFT), 0, 0, 0);
    Press({VK_F7});
    ASSERT_TRUE(testenv::PumpUntil([&] { return window.Count(WM_HOTKEY) == 2; }));
    keybd_event(static_cast<BYTE>(VK_SHIFT), 0, KEYEVENTF_KEYUP, 0);
    keybd_event(static_cast<BYTE>(VK_CONTROL), 0, KEYEVENTF_KEYUP, 0);

    // Unregistered while held, the key brings nothing when let go.
    for (UINT key : {VK_CONTROL, VK_SHIFT, VK_F7})
        keybd_event(static_cast<BYTE>(key), 0, 0, 0);
    testenv::PumpFor(50);
    EXPECT_TRUE(UnregisterHotKey(window.GetSafeHwnd(), 7));
    for (UINT key : {VK_F7, VK_SHIFT, VK_CONTROL})
        keybd_event(static_cast<BYTE>(key), 0, KEYEVENTF_KEYUP, 0);
    testenv::PumpFor(100);
    EXPECT_EQ(window.Count(WM_HOTKEY), 2u);
}

TEST_F(X11Test, AKeyAnotherProgramHoldsIsNotRegistered)
{
    KeyCode f9 = XKeysymToKeycode(m_other, XK_F9);
    XGrabKey(m_other, f9, ControlMask | ShiftMask, DefaultRootWindow(m_other), False, GrabModeAsync,
        GrabModeAsync);
    XSync(m_other, False);
    testenv::CRecordingWindow window;
    EXPECT_FALSE(RegisterHotKey(window.GetSafeHwnd(), 3, MOD_CONTROL | MOD_SHIFT, VK_F9));
    EXPECT_EQ(GetLastError(), ERROR_HOTKEY_ALREADY_REGISTERED);
    // Nothing of the failed grab stays behind: another key still works.
    ASSERT_TRUE(RegisterHotKey(window.GetSafeHwnd(), 4, MOD_CONTROL | MOD_SHIFT, VK_F8));
    EXPECT_TRUE(UnregisterHotKey(window.GetSafeHwnd(), 4));
}

TEST_F(X11Test, TheBrowserWindowUnderAPointIsFoundAndActivated)
{
    Window browser = ShowWindowOfClass("Firefox", 100, 100, "page");
    Window terminal = ShowWindowOfClass("XTerm", 400, 100, "shell");

    HWND found = WindowFromPoint(POINT {150, 170});
    ASSERT_NE(found, nullptr);
    char name[64] = {};
    GetClassNameA(found, name, sizeof name);
    EXPECT_STREQ(name, "Internet Explorer_Server");
    char title[64] = {};
    GetWindowTextA(found, title, sizeof title);
    EXPECT_STREQ(title, "page");
    EXPECT_TRUE(IsWindow(found));
    // The same window keeps its handle.
    EXPECT_EQ(WindowFromPoint(POINT {110, 110}), found);

    HWND other = WindowFromPoint(POINT {450, 150});
    ASSERT_NE(other, nullptr);
    GetClassNameA(other, name, sizeof name);
    EXPECT_STREQ(name, "XTerm");
    // Other programs do not take the program's messages.
    EXPECT_FALSE(PostMessage(found, WM_APP, 0, 0));

    EXPECT_TRUE(SetForegroundWindow(found));
    auto focused = [&](Window window) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_other, &focus, &revert);
        return focus == window;
    };
    EXPECT_TRUE(testenv::PumpUntil([&] { return focused(browser); }));
    SetFocus(other);
    EXPECT_TRUE(testenv::PumpUntil([&] { return focused(terminal); }));

    XDestroyWindow(m_other, browser);
    XSync(m_other, False);
    EXPECT_TRUE(testenv::PumpUntil([&] { return !IsWindow(found); }));
    XDestroyWindow(m_other, terminal);
    XSync(m_other, False);
}

TEST_F(X11Test, TheWindowWithTheKeyboardIsItsTopLevelWindowWhereverTheFocusSits)
{
    Window browser = ShowWindowOfClass("Firefox", 100, 100, "page");
    Window terminal = ShowWindowOfClass("XTerm", 400, 100, "shell");
    // The browser keeps the keyboard on a window inside its own.
    Window inner = XCreateSimpleWindow(m_other, browser, 10, 10, 50, 50, 0, 0, 0);
    XMapWindow(m_other, inner);
    XSync(m_other, False);
    auto focusAndFind = [&](Window focus) {
        XSetInputFocus(m_other, focus, RevertToParent, CurrentTime);
        XSync(m_other, False);
        return GetKeyboardFocusWindow();
    };

    HWND found = focusAndFind(inner);
    ASSERT_NE(found, nullptr);
    char name[64] = {};
    GetClassNameA(found, name, sizeof name);
    EXPECT_STREQ(name, "Internet Explorer_Server");
    EXPECT_EQ(found, WindowFromPoint(POINT {150, 170}));

    found = focusAndFind(terminal);
    ASSERT_NE(found, nullptr);
    GetClassNameA(found, name, sizeof name);
    EXPECT_STREQ(name, "XTerm");

    EXPECT_EQ(focusAndFind(PointerRoot), nullptr);
    EXPECT_EQ(focusAndFind(None), nullptr);
    XDestroyWindow(m_other, browser);
    XDestroyWindow(m_other, terminal);
    XSync(m_other, False);
}
