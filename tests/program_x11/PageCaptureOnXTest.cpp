// The built editor on a real X server captures a page from a browser by its
// hot keys, held as a person holds them: a stand-in browser window (an X
// window of a browser's class that owns the clipboard when it reads Ctrl+C,
// serving its page as browsers do) has the keyboard, each capture key is
// pressed through XTest, held, and let go; the editor presses Ctrl+A and
// Ctrl+C (Ctrl+C alone for a selection) in that window, reads the copied
// page and adds it to the tree's folder; the saved file holds the pages'
// titles.
#include "shell/ChildProgram.h"
#include "shell/DataFiles.h"
#include "support/EventPump.h"
#include "support/TestEnvironment.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

// X11's headers last: their macros would break Qt's.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "EditorOnX.h"

namespace {

using testshell::CChildProgram;
using PageCaptureOnXTest = x11test::CEditorOnXFixture;

// A browser's top-level window as far as the capture sees it: its class,
// the keys it reads, and the page it puts on the clipboard on Ctrl+C.
class CStandInBrowser
{
public:
    explicit CStandInBrowser(Display* display)
        : m_display(display)
    {
        m_window = XCreateSimpleWindow(display, DefaultRootWindow(display), 600, 500, 200, 150, 0,
            BlackPixel(display, DefaultScreen(display)),
            WhitePixel(display, DefaultScreen(display)));
        XClassHint hint;
        char name[] = "Navigator";
        char className[] = "firefox";
        hint.res_name = name;
        hint.res_class = className;
        XSetClassHint(display, m_window, &hint);
        XStoreName(display, m_window, "Stand-in browser");
        XSelectInput(display, m_window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapRaised(display, m_window);
        XSync(display, False);
        m_clipboard = XInternAtom(display, "CLIPBOARD", False);
        m_targets = XInternAtom(display, "TARGETS", False);
        m_htmlType = XInternAtom(display, "text/html", False);
        m_urlType = XInternAtom(display, "text/x-moz-url-priv", False);
    }
    ~CStandInBrowser()
    {
        XDestroyWindow(m_display, m_window);
        XSync(m_display, False);
    }

    Window window() const { return m_window; }

    // What Ctrl+C copies from now on: the page's HTML and its address.
    void SetPage(std::string html, std::string url)
    {
        m_html = std::move(html);
        m_url = std::move(url);
    }

    // Reads the window's events: the keys, and the clipboard's requests.
    void Serve()
    {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == KeyPress && event.xkey.window == m_window)
                OnKey(event.xkey);
            else if (event.type == SelectionRequest)
                Answer(event.xselectionrequest);
        }
    }

    // The keys read with Ctrl held, as letters.
    std::string controlKeys;
    int requestsServed = 0;

private:
    void OnKey(const XKeyEvent& key)
    {
        if (!(key.state & ControlMask))
            return;
        const KeySym symbol = XLookupKeysym(const_cast<XKeyEvent*>(&key), 0);
        if (symbol >= XK_a && symbol <= XK_z)
            controlKeys += static_cast<char>('A' + (symbol - XK_a));
        if (symbol == XK_c)
            XSetSelectionOwner(m_display, m_clipboard, m_window, key.time);
    }

    void Answer(const XSelectionRequestEvent& request)
    {
        XSelectionEvent reply {};
        reply.type = SelectionNotify;
        reply.display = request.display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = request.property == None ? request.target : request.property;
        if (request.target == m_targets) {
            const Atom offered[] = {m_targets, m_htmlType, m_urlType};
            XChangeProperty(m_display, request.requestor, reply.property, XA_ATOM, 32,
                PropModeReplace, reinterpret_cast<const unsigned char*>(offered), 3);
        } else if (request.target == m_htmlType || request.target == m_urlType) {
            const std::string& data = request.target == m_htmlType ? m_html : m_url;
            XChangeProperty(m_display, request.requestor, reply.property, request.target, 8,
                PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                static_cast<int>(data.size()));
        } else {
            reply.property = None;
        }
        XSendEvent(
            m_display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(m_display);
        ++requestsServed;
    }

    Display* m_display;
    std::string m_html;
    std::string m_url;
    Window m_window = 0;
    Atom m_clipboard = 0;
    Atom m_targets = 0;
    Atom m_htmlType = 0;
    Atom m_urlType = 0;
};

// Holds the keys down together for a while, as a person does, then lets
// go of them in reverse order; the browser answers meanwhile.
void Hold(std::initializer_list<UINT> keys, int milliseconds, CStandInBrowser& browser)
{
    for (UINT key : keys)
        keybd_event(static_cast<BYTE>(key), 0, 0, 0);
    const QDeadlineTimer held(milliseconds);
    testenv::PumpUntil(
        [&] {
            browser.Serve();
            return held.hasExpired();
        },
        milliseconds + 1000);
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
        keybd_event(static_cast<BYTE>(*key), 0, KEYEVENTF_KEYUP, 0);
}

TEST_F(PageCaptureOnXTest, EachHotKeyHeldAsAPersonHoldsItCapturesThePage)
{
    const std::string path = testenv::MakeTempFolder("capture") + "/capture.qbt";
    // The tree opens on "Alpha", where the captured pages go.
    ASSERT_TRUE(testshell::WriteDataFile(path, {"Alpha", "Beta"}, 0));
    // The selection is saved as a page in the default save folder.
    std::filesystem::create_directories(
        std::string(std::getenv("HOME")) + "/Documents/Quibel/save");
    QProcessEnvironment environment = testshell::EditorEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    CChildProgram editor(QUIBEL_PROGRAM, {QString::fromStdString(path)}, environment);
    HWND window = WaitForEditor(editor, "Quibel - [capture.qbt]");
    ASSERT_NE(window, nullptr);

    CStandInBrowser browser(m_display);
    XSetInputFocus(m_display, browser.window(), RevertToParent, CurrentTime);
    ASSERT_TRUE(testenv::PumpUntil([&] { return FocusedXWindow() == browser.window(); }));

    struct Capture
    {
        const char* name;
        // The default keys: Ctrl+Shift and this one.
        UINT key;
        const char* title;
        // The keys the browser reads with Ctrl held.
        const char* keys;
    };
    const Capture captures[] = {
        {"SaveURLKey", '1', "Address only", "AC"},
        {"SaveSelKey", '2', "Selected part", "C"},
        {"SaveKey", '3', "Whole page", "AC"},
    };
    for (const Capture& capture : captures) {
        SCOPED_TRACE(capture.name);
        // Nothing listens at the address: the whole page's download fails
        // at once.
        browser.SetPage(std::string("<html><head><title>") + capture.title
                + u8"</title></head><body>本文</body></html>",
            "http://127.0.0.1:9/page.html");
        browser.controlKeys.clear();
        const int shownBefore = ShownWindows();
        Hold({VK_CONTROL, VK_SHIFT, capture.key}, 150, browser);
        // The notice of the added page shows, and goes by itself; the
        // browser kept the keyboard meanwhile.
        const bool added = testenv::PumpUntil(
            [&] {
                browser.Serve();
                return ShownWindows() > shownBefore;
            },
            30000);
        ASSERT_TRUE(added) << "keys the browser read with Ctrl: " << browser.controlKeys
                           << "; clipboard requests: " << browser.requestsServed << "; "
                           << DescribeShown();
        EXPECT_EQ(browser.controlKeys, capture.keys);
        ASSERT_TRUE(testenv::PumpUntil(
            [&] {
                browser.Serve();
                return ShownWindows() == shownBefore;
            },
            30000))
            << "the notice did not go: " << DescribeShown();
        EXPECT_EQ(FocusedXWindow(), browser.window());
    }

    TakeKeyboard(window);
    if (HasFatalFailure())
        return;
    Press({VK_CONTROL, 'S'});
    ASSERT_TRUE(testenv::PumpUntil([&] { return TitleOf(window) == "Quibel - [capture.qbt]"; }))
        << TitleOf(window);
    ChooseMenuItem('F', 'X');
    EXPECT_EQ(editor.WaitForExit(testshell::kEditorWaitMs), 0)
        << editor.ReadAllErrors().toStdString();
    // Each page went first into the folder.
    EXPECT_EQ(testshell::Outline(path),
        (std::vector<std::string> {
            "Alpha", "Alpha/Whole page", "Alpha/Selected part", "Alpha/Address only", "Beta"}));
}

} // namespace
