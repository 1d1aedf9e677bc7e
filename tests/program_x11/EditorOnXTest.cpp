// The built editor on a real X server, used with the keyboard as a user uses
// it: it opens a data file (its title and tree are the file's), the
// automation server's request adds an entry to the tree's folder, that
// folder is copied and pasted as a new folder through the menu, a new folder
// is made through the tree's context menu and titled in the property dialog
// with the keys, Ctrl+S saves, the menu ends the program, and the saved
// file reads back with everything that was done.
#include "platform/Wnd.h"
#include "platform/ipc/WindowEndpoints.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/x11/X11Input.h"
#include "shell/ChildProgram.h"
#include "shell/DataFiles.h"
#include "shell/link/EditorRequest.h"
#include "shell/link/QuibelFinder.h"
#include "support/EventPump.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

// X11's headers last: their macros would break Qt's.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using testshell::CChildProgram;

// A window the editor takes away while it is looked at is no fault; a key
// that another program holds is recorded.
bool g_accessRefused = false;

int RecordXError(Display*, XErrorEvent* error)
{
    if (error->error_code == BadAccess)
        g_accessRefused = true;
    return 0;
}

class EditorOnXTest : public ::testing::Test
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
            << "the menu did not open";
        Press({itemLetter});
        ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindows() == before; }, 30000))
            << "the menu did not close";
    }

    // Whether another program holds Ctrl+Shift and the key: this program's
    // grab of it is refused.
    bool HeldElsewhere(KeySym key)
    {
        const KeyCode code = XKeysymToKeycode(m_display, key);
        Window root = DefaultRootWindow(m_display);
        g_accessRefused = false;
        XGrabKey(
            m_display, code, ControlMask | ShiftMask, root, False, GrabModeAsync, GrabModeAsync);
        XSync(m_display, False);
        const bool refused = g_accessRefused;
        if (!refused)
            XUngrabKey(m_display, code, ControlMask | ShiftMask, root);
        XSync(m_display, False);
        return refused;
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

TEST_F(EditorOnXTest, AUserOpensEditsSavesAndEnds)
{
    const std::string path = testenv::MakeTempFolder("e2e") + "/e2e.qbt";
    // The tree opens on "Alpha", which the file stores as selected.
    ASSERT_TRUE(testshell::WriteDataFile(path, {"Alpha", "Beta"}, 0));

    QProcessEnvironment environment = testshell::EditorEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    CChildProgram editor(QUIBEL_PROGRAM, {QString::fromStdString(path)}, environment);
    HWND window = nullptr;
    ASSERT_TRUE(testenv::PumpUntil(
        [&] { return (window = CQuibelFinder().FindRunningEditor()) != nullptr; }, 60000))
        << editor.ReadAllErrors().toStdString();
    // The file's name in the title, its document window maximised.
    ASSERT_TRUE(testenv::PumpUntil([&] { return TitleOf(window) == "Quibel - [e2e.qbt]"; }))
        << TitleOf(window);
    // The capture hot keys (Ctrl+Shift+1, 2 and 3 by default) are the
    // editor's while it runs.
    for (KeySym key : {XK_1, XK_2, XK_3})
        EXPECT_TRUE(HeldElsewhere(key)) << key;

    // The editor takes the keyboard.
    ASSERT_TRUE(SetForegroundWindow(window));
    ASSERT_TRUE(testenv::PumpUntil([&] {
        const Window focus = FocusedXWindow();
        return focus != None && focus != PointerRoot && focus != DefaultRootWindow(m_display);
    }));

    // The automation server's request, from this process: a new entry in
    // the tree's folder, "Alpha".
    std::string request = "TITLE|Added,URL|http://added.example/";
    COPYDATASTRUCT block {
        COPYDATA_ADDOBJECT, static_cast<DWORD>(request.size() + 1), request.data()};
    EXPECT_TRUE(SendMessage(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block)));
    ASSERT_TRUE(testenv::PumpUntil([&] { return TitleOf(window) == "Quibel - [e2e.qbt *]"; }))
        << TitleOf(window);

    // "編集(&E)" > "コピー(&C)" on the tree's folder, up to the root,
    // "編集(&E)" > "貼り付け(&P)": a new folder, the copy, at the root's top.
    ChooseMenuItem('E', 'C');
    Press({VK_UP});
    ChooseMenuItem('E', 'P');

    // The tree's context menu from the keyboard, "新規作成(&N)" >
    // "フォルダの作成(&F)": the property dialog opens on the new folder, whose
    // title box takes the keys; Enter inserts it into the root.
    const int before = ShownWindows();
    Press({VK_APPS});
    ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindows() > before; }, 30000))
        << "the context menu did not open";
    Press({'N'});
    ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindows() > before + 1; }, 30000))
        << "the new-entry menu did not open";
    Press({'F'});
    const std::string dialogTitle = u8"【追加】 新しいフォルダのプロパティ";
    Window dialog = None;
    ASSERT_TRUE(testenv::PumpUntil(
        [&] {
            dialog = ShownWindowTitled(dialogTitle);
            return dialog != None && ShownWindows() == before + 1 && FocusedXWindow() == dialog;
        },
        30000))
        << "the property dialog did not open with the keyboard: " << DescribeShown();
    // The box holds the new folder's default title: select it, type over it.
    Press({VK_CONTROL, 'A'});
    Press({VK_SHIFT, 'G'});
    for (UINT key : {'A', 'M', 'M', 'A'})
        Press({key});
    Press({VK_RETURN});
    ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindowTitled(dialogTitle) == None; }, 30000))
        << "the property dialog did not close";
    // With no window manager on this server, nothing hands the keyboard
    // back to the main window when the dialog goes.
    ASSERT_TRUE(SetForegroundWindow(window));
    ASSERT_TRUE(testenv::PumpUntil(
        [&] { return ShownWindowTitled("Quibel - [e2e.qbt *]") == FocusedXWindow(); }));

    Press({VK_CONTROL, 'S'});
    ASSERT_TRUE(testenv::PumpUntil([&] { return TitleOf(window) == "Quibel - [e2e.qbt]"; }))
        << TitleOf(window);
    // "ファイル(&F)" > "終了(&X)": nothing is left to save, so the program ends.
    ChooseMenuItem('F', 'X');
    EXPECT_EQ(editor.WaitForExit(60000), 0) << editor.ReadAllErrors().toStdString();
    for (KeySym key : {XK_1, XK_2, XK_3})
        EXPECT_FALSE(HeldElsewhere(key)) << key;

    EXPECT_EQ(testshell::Outline(path),
        (std::vector<std::string> {
            "Gamma", "Alpha", "Alpha/Added", "Alpha", "Alpha/Added", "Beta"}));
}

} // namespace
