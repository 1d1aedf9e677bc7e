// What the tests of the built editor on a virtual X server share: the X
// connection (the tests skip without one), real key presses, the menu bar
// used by its letters, and the windows' titles. Include it after every Qt
// header: X11's macros would break Qt's.
#pragma once

#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/window/Wnd.h"
#include "platform/x11/X11Input.h"
#include "shell/ChildProgram.h"
#include "shell/link/QuibelFinder.h"
#include "support/EventPump.h"
#include "support/XKeyGrab.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace x11test {

class CEditorOnXFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (display && *display)
            m_display = XOpenDisplay(display);
        if (!m_display)
            GTEST_SKIP() << "no X server: DISPLAY is not set or cannot be opened (ctest runs "
                            "this program under xvfb-run, which tools/install-deps.sh installs)";
        m_previousHandler = XSetErrorHandler(RecordXError);
    }
    void TearDown() override
    {
        if (!m_display)
            return;
        XSetErrorHandler(m_previousHandler);
        XCloseDisplay(m_display);
    }

    // Presses the keys together, then lets go of them in reverse order.
    static void Press(std::initializer_list<UINT> keys)
    {
        for (UINT key : keys)
            keybd_event(static_cast<BYTE>(key), 0, 0, 0);
        for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
            keybd_event(static_cast<BYTE>(*key), 0, KEYEVENTF_KEYUP, 0);
    }

    // The top-level windows that show: a menu or a dialog that opens adds one.
    std::vector<Window> ShownTopLevels()
    {
        Window root = DefaultRootWindow(m_display);
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        std::vector<Window> shown;
        if (XQueryTree(m_display, root, &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(m_display, children[i], &attributes)
                    && attributes.map_state == IsViewable)
                    shown.push_back(children[i]);
            }
            XFree(children);
        }
        return shown;
    }

    int ShownWindows() { return static_cast<int>(ShownTopLevels().size()); }

    // The title of a top-level window as the desktop shows it (UTF-8).
    std::string XTitleOf(Window window)
    {
        const Atom name = XInternAtom(m_display, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
        Atom type = None;
        int format = 0;
        unsigned long length = 0;
        unsigned long left = 0;
        unsigned char* value = nullptr;
        std::string title;
        if (XGetWindowProperty(m_display, window, name, 0, 1024, False, utf8, &type, &format,
                &length, &left, &value)
                == Success
            && value) {
            if (type == utf8)
                title.assign(reinterpret_cast<const char*>(value), length);
            XFree(value);
        }
        return title;
    }

    // The shown top-level window with the title; None when none shows.
    Window ShownWindowTitled(const std::string& title)
    {
        for (Window window : ShownTopLevels()) {
            if (XTitleOf(window) == title)
                return window;
        }
        return None;
    }

    // The titles of the shown top-level windows, and which has the focus,
    // for a failure's message.
    std::string DescribeShown()
    {
        std::string text;
        const Window focus = FocusedXWindow();
        for (Window window : ShownTopLevels())
            text += "[" + XTitleOf(window) + (window == focus ? "] (focused) " : "] ");
        return text;
    }

    Window FocusedXWindow()
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        return focus;
    }

    // Opens the menu of the menu bar with Alt and its letter and chooses the
    // item of the letter; the keys wait for the menu to show and to go.
    void ChooseMenuItem(UINT menuLetter, UINT itemLetter)
    {
        const int before = ShownWindows();
        Press({VK_MENU, menuLetter});
        ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindows() > before; }, 30000))
            << "the menu did not open: " << DescribeShown();
        Press({itemLetter});
        ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindows() == before; }, 30000))
            << "the menu did not close: " << DescribeShown();
    }

    // Whether another program holds Ctrl+Shift and the key.
    bool HeldElsewhere(KeySym key) { return x11test::HeldElsewhere(m_display, key); }

    // The main window of the started editor once it shows `title`; null
    // (the test has failed) when it does not come.
    HWND WaitForEditor(testshell::CChildProgram& editor, const std::string& title)
    {
        HWND window = nullptr;
        if (!testenv::PumpUntil(
                [&] { return (window = CQuibelFinder().FindRunningEditor()) != nullptr; },
                testshell::kEditorWaitMs)) {
            ADD_FAILURE() << "no editor window: " << editor.ReadAllErrors().toStdString();
            return nullptr;
        }
        if (!testenv::PumpUntil([&] { return TitleOf(window) == title; }, 60000)) {
            ADD_FAILURE() << "the title is " << TitleOf(window);
            return nullptr;
        }
        return window;
    }

    // Brings the window to the front and waits until it has the keyboard.
    void TakeKeyboard(HWND window)
    {
        // The editor answers the request within seconds, which a loaded
        // machine may keep it from.
        ASSERT_TRUE(testenv::PumpUntil(
            [&] { return SetForegroundWindow(window) != FALSE; }, testshell::kEditorWaitMs));
        ASSERT_TRUE(testenv::PumpUntil([&] {
            const Window focus = FocusedXWindow();
            return focus != None && focus != PointerRoot && focus != DefaultRootWindow(m_display);
        }));
    }

    static std::string TitleOf(HWND window)
    {
        char title[256] = "";
        GetWindowTextA(window, title, sizeof title);
        return title;
    }

    Display* m_display = nullptr;
    XErrorHandler m_previousHandler = nullptr;
};

} // namespace x11test
