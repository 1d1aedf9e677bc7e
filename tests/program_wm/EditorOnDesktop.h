// What the tests of the built editor on a desktop (run_on_desktop.sh: a
// window manager and its tray on a virtual X server) share: the editor
// started as a user's desktop starts it, the main window the window manager
// manages, and quitting through the menu. Include it after every Qt header:
// X11's macros would break Qt's.
#pragma once

#include "foundation/QuibelConfig.h"
#include "platform/settings/AppProfile.h"
#include "shell/ChildProgram.h"
#include "support/EventPump.h"
#include "support/TestEnvironment.h"

#include <QProcessEnvironment>
#include <QSize>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "EditorOnX.h"

namespace x11test {

class CEditorOnDesktopFixture : public CEditorOnXFixture
{
protected:
    void SetUp() override
    {
        CEditorOnXFixture::SetUp();
        if (IsSkipped())
            return;
        if (GetWindowProperty(DefaultRootWindow(m_display), "_NET_SUPPORTING_WM_CHECK").empty())
            GTEST_SKIP() << "no window manager on the display (ctest runs this program "
                            "through run_on_desktop.sh, which starts one)";
        AfxGetAppProfile().SetRegistryKey("Dorvane");
        AfxGetAppProfile().SetProfileName("Quibel Korvelle");
    }

    // The editor as a user's desktop starts it: on X with the desktop's
    // OpenGL. The GL driver is unloaded before the leak check runs, so what
    // it keeps until the end can no longer be told from the editor's by
    // name; the editor's own leaks are checked by the tests that draw
    // without GL.
    static QProcessEnvironment DesktopEnvironment()
    {
        QProcessEnvironment environment = testshell::EditorEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.remove("QT_XCB_GL_INTEGRATION");
        environment.remove("QT_QPA_OFFSCREEN_NO_GLX");
        environment.remove("QT_QUICK_BACKEND");
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
        return environment;
    }

    // The values of an ATOM, WINDOW or CARDINAL property; empty when it is
    // not there.
    std::vector<unsigned long> GetWindowProperty(Window window, const char* name)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> values;
        if (XGetWindowProperty(m_display, window, XInternAtom(m_display, name, False), 0, 1024,
                False, AnyPropertyType, &type, &format, &count, &left, &data)
                == Success
            && data) {
            if (format == 32) {
                const auto* items = reinterpret_cast<const unsigned long*>(data);
                values.assign(items, items + count);
            }
            XFree(data);
        }
        return values;
    }

    // The window the window manager manages whose title begins with
    // `title`; None when there is none.
    Window ManagedWindow(const std::string& title)
    {
        for (unsigned long client :
            GetWindowProperty(DefaultRootWindow(m_display), "_NET_CLIENT_LIST")) {
            if (XTitleOf(client).rfind(title, 0) == 0)
                return client;
        }
        return None;
    }

    bool Viewable(Window window)
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(m_display, window, &attributes)
            && attributes.map_state == IsViewable;
    }

    bool Maximised(Window window)
    {
        const auto states = GetWindowProperty(window, "_NET_WM_STATE");
        auto has = [&](const char* name) {
            const Atom atom = XInternAtom(m_display, name, False);
            return std::find(states.begin(), states.end(), atom) != states.end();
        };
        return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
    }

    // The main window titled `title`, once the window manager shows it
    // maximised; None (the test has failed) when it does not come.
    Window MaximisedMainWindow(const std::string& title)
    {
        Window main = None;
        EXPECT_TRUE(testenv::PumpUntil(
            [&] {
                main = ManagedWindow(title);
                return main != None && Viewable(main) && Maximised(main);
            },
            60000))
            << "no maximised main window: " << DescribeShown();
        return main;
    }

    // Asks the window manager to maximise the window or to take that back,
    // as its title bar's button does.
    void SetMaximised(Window window, bool maximised)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "_NET_WM_STATE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = maximised ? 1 : 0;
        event.xclient.data.l[1]
            = static_cast<long>(XInternAtom(m_display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
        event.xclient.data.l[2]
            = static_cast<long>(XInternAtom(m_display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
        event.xclient.data.l[3] = 1;
        XSendEvent(m_display, DefaultRootWindow(m_display), False,
            SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(m_display);
    }

    // The window's parent; None for the root or a window gone.
    Window ParentOf(Window window)
    {
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, window, &root, &parent, &children, &count))
            return None;
        if (children)
            XFree(children);
        return parent;
    }

    // The window and every window inside it.
    std::vector<Window> WindowsIn(Window window)
    {
        std::vector<Window> found;
        std::vector<Window> pending {window};
        while (!pending.empty()) {
            const Window each = pending.back();
            pending.pop_back();
            found.push_back(each);
            Window root = None;
            Window parent = None;
            Window* children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(m_display, each, &root, &parent, &children, &count) && children) {
                pending.insert(pending.end(), children, children + count);
                XFree(children);
            }
        }
        return found;
    }

    // Clicks the button of the window's title bar that maximises it or
    // takes that back, as a user does: the middle one of the three at the
    // title bar's right end (run_on_desktop.sh sets them).
    void ClickMaximiseButton(Window window)
    {
        // The window manager's frame: the window's ancestor just below the
        // root.
        const Window root = DefaultRootWindow(m_display);
        Window frame = window;
        for (Window parent = ParentOf(frame); parent != None && parent != root;
             parent = ParentOf(frame))
            frame = parent;
        // The buttons: the small square windows that show above the window.
        const int windowTop = GeometryOf(window).top;
        std::vector<std::pair<int, Window>> buttons;
        for (Window each : WindowsIn(frame)) {
            const CRect place = GeometryOf(each);
            if (Viewable(each) && place.Width() == place.Height() && place.Width() <= 32
                && place.bottom <= windowTop)
                buttons.emplace_back(place.left, each);
        }
        ASSERT_GE(buttons.size(), 3u) << "no buttons in the title bar";
        std::sort(buttons.begin(), buttons.end());
        const CRect button = GeometryOf(buttons[buttons.size() - 2].second);
        XTestFakeMotionEvent(m_display, -1, (button.left + button.right) / 2,
            (button.top + button.bottom) / 2, CurrentTime);
        XTestFakeButtonEvent(m_display, Button1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, Button1, False, CurrentTime);
        XFlush(m_display);
    }

    // A rectangle as a message tells it.
    static std::string Describe(const CRect& rect)
    {
        return std::to_string(rect.left) + "," + std::to_string(rect.top) + " to "
            + std::to_string(rect.right) + "," + std::to_string(rect.bottom);
    }

    // The window's client area on the screen, as the editor's geometry.
    CRect GeometryOf(Window window)
    {
        const QSize size = SizeOf(window);
        Window child = None;
        int x = 0;
        int y = 0;
        XTranslateCoordinates(
            m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
        return CRect(x, y, x + size.width(), y + size.height());
    }

    QSize SizeOf(Window window)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, window, &attributes))
            return QSize();
        return QSize(attributes.width, attributes.height);
    }

    // The height of the band of the window's pixels in the colour (each of
    // red, green and blue within 60 of it): from the first to the last row
    // with a run of it at least a fifth of the window wide; 0 when none.
    int HeightInColour(Window window, unsigned long red, unsigned long green, unsigned long blue)
    {
        const QSize size = SizeOf(window);
        XImage* image
            = XGetImage(m_display, window, 0, 0, size.width(), size.height(), AllPlanes, ZPixmap);
        if (!image)
            return 0;
        auto within = [](unsigned long value, unsigned long wanted) {
            return value + 60 >= wanted && value <= wanted + 60;
        };
        int first = -1;
        int last = -1;
        for (int y = 0; y < size.height(); ++y) {
            int run = 0;
            int longest = 0;
            for (int x = 0; x < size.width(); ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                const bool in = within((pixel & image->red_mask) >> 16, red)
                    && within((pixel & image->green_mask) >> 8, green)
                    && within(pixel & image->blue_mask, blue);
                run = in ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            if (longest >= size.width() / 5) {
                if (first < 0)
                    first = y;
                last = y;
            }
        }
        XDestroyImage(image);
        return first < 0 ? 0 : last - first + 1;
    }

    static CQuibelConfig Stored()
    {
        CQuibelConfig config;
        config.Load();
        return config;
    }

    // Ctrl+S when the document has changes, then "ファイル(&F)" >
    // "終了(&X)" with the keyboard in the main window; the editor ends by
    // itself.
    void Quit(testshell::CChildProgram& editor, HWND window)
    {
        TakeKeyboard(window);
        if (HasFatalFailure())
            return;
        if (TitleOf(window).find(" *]") != std::string::npos) {
            Press({VK_CONTROL, 'S'});
            ASSERT_TRUE(testenv::PumpUntil(
                [&] { return TitleOf(window).find(" *]") == std::string::npos; }, 30000))
                << TitleOf(window);
        }
        ChooseMenuItem('F', 'X');
        EXPECT_EQ(editor.WaitForExit(60000), 0) << editor.ReadAllErrors().toStdString();
    }
};

} // namespace x11test
