// The built editor on a desktop with a window manager and a system tray
// (run_on_desktop.sh), drawing its windows with the desktop's OpenGL as a
// user's editor does. Started maximised, its main window stays the same X
// window, maximised, through a saved page shown in the browser pane, a
// return from the tray and a favourite chosen from the tray's menu, which
// opens once; the next start is maximised again, and un-maximised the window
// has the size the user gave it, also when the user maximised it during
// the session, whatever its shape: as wide or as tall as the screen, and
// also when the editor was too busy to look meanwhile. Maximised and
// un-maximised with the title bar's button, the window starts next time as
// the user left it, and un-maximised it shows the tree and the list in the
// shares the user saw. A first run that never showed the browser pane
// stores no pane heights.
#include "document/QuibelDoc.h"
#include "foundation/QuibelConfig.h"
#include "model/ObjectSelection.h"
#include "model/QbFolder.h"
#include "model/QbURL.h"
#include "model/TreeState.h"
#include "platform/settings/AppProfile.h"
#include "shell/ChildProgram.h"
#include "shell/DataFiles.h"
#include "support/EventPump.h"
#include "support/ScopedConfigHome.h"
#include "support/TestEnvironment.h"

#include <QSize>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>

// X11's headers last: their macros would break Qt's.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "EditorOnDesktop.h"

namespace {

using testshell::CChildProgram;

// The size the user gave the main window before it was maximised.
const CRect kNormal(100, 80, 800, 580);
const char kTitle[] = "Quibel - [desktop.qbt";

// Whether the process has a library of that name mapped.
bool MapsLibrary(qint64 pid, const std::string& name)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(name) != std::string::npos)
            return true;
    }
    return false;
}

// Whether a process runs the program at `path`.
bool Runs(const std::string& path)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream command(entry.path() / "cmdline");
        std::string text;
        if (command && std::getline(command, text) && text.find(path) != std::string::npos)
            return true;
    }
    return false;
}

int LinesOf(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    int lines = 0;
    while (std::getline(file, line))
        ++lines;
    return lines;
}

// A root holding "Alpha", whose one entry "Saved" is a page kept on disk
// (green, so that the screen shows when it is drawn), and "Beta"; the tree
// opens on "Alpha".
bool WriteSavedPage(const std::string& path, const std::string& page)
{
    testenv::WriteFileBytes(
        page, "<html><body style=\"background:#00ff00\">saved page</body></html>");
    CQuibelDoc document;
    document.m_bAutoDelete = FALSE;
    if (!document.OnNewDocument())
        return false;
    auto* alpha = new CQbFolder("Alpha");
    CQbObjectVector top {alpha, new CQbFolder("Beta")};
    document.Insert(top, CObjectSelection(document.GetRoot(), nullptr), FALSE);
    auto* saved = new CQbURL("Saved", ("file://" + page).c_str());
    CQbObjectVector entries {saved};
    document.Insert(entries, CObjectSelection(alpha, nullptr), FALSE);
    saved->SetPropertyString("PATH", std::filesystem::path(page).filename().c_str(), "");
    CTreeState state;
    state.SetSelectedFolder(alpha);
    state.SetExpandedFolders({document.GetRoot()});
    document.SetRoot(document.GetRoot(), state);
    return document.OnSaveDocument(path.c_str()) != FALSE;
}

class WindowStateOnDesktopTest : public x11test::CEditorOnDesktopFixture
{
protected:
    // The editor as a user's desktop starts it: on X with the desktop's
    // OpenGL, the opener of addresses a stand-in that writes down what it is
    // given, one line each.
    QProcessEnvironment DesktopEnvironment()
    {
        QProcessEnvironment environment = CEditorOnDesktopFixture::DesktopEnvironment();
        m_opener = testenv::MakeTempFolder("opener") + "/xdg-open";
        m_opened = m_opener + ".txt";
        testenv::WriteFileBytes(
            m_opener, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + m_opened + "'\n");
        chmod(m_opener.c_str(), 0755);
        environment.insert("PATH",
            QString::fromStdString(std::filesystem::path(m_opener).parent_path().string()) + ":"
                + environment.value("PATH"));
        return environment;
    }

    using CEditorOnDesktopFixture::MaximisedMainWindow;
    // The main window, once the window manager shows it maximised.
    Window MaximisedMainWindow() { return MaximisedMainWindow(kTitle); }

    // The main window once it shows in the normal state and `placed` holds
    // for it; None when it never does.
    Window NormalMainWindow(const std::function<bool(Window)>& placed)
    {
        Window main = None;
        EXPECT_TRUE(testenv::PumpUntil(
            [&] {
                main = ManagedWindow(kTitle);
                return main != None && Viewable(main) && !Maximised(main) && placed(main);
            },
            60000))
            << "no main window of the normal place and size: "
            << (main != None ? Describe(GeometryOf(main)) : std::string("none")) << "; "
            << DescribeShown();
        return main;
    }

    // Whether the keyboard is in the window or a window inside it.
    bool HasKeyboard(Window window)
    {
        const Window root = DefaultRootWindow(m_display);
        for (Window focus = FocusedXWindow();
             focus != None && focus != PointerRoot && focus != root; focus = ParentOf(focus)) {
            if (focus == window)
                return true;
        }
        return false;
    }

    // The editor's menus that show: windows the window manager leaves
    // alone, other than tooltips.
    int OpenMenus()
    {
        const Atom tooltip = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
        int menus = 0;
        for (Window window : ShownTopLevels()) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(m_display, window, &attributes)
                || !attributes.override_redirect || XTitleOf(window) != "Quibel")
                continue;
            const auto types = GetWindowProperty(window, "_NET_WM_WINDOW_TYPE");
            menus += std::find(types.begin(), types.end(), tooltip) == types.end() ? 1 : 0;
        }
        return menus;
    }

    // Whether another program holds the keyboard, as an open menu does. Asked
    // for a window never shown, the server answers that another holds it or
    // that the window is not shown, and never gives the keyboard to the
    // test: a grab of the test's, however brief, could meet the menu's,
    // which the menu does not ask again.
    bool KeyboardHeldElsewhere()
    {
        const Window hidden
            = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        const int answer
            = XGrabKeyboard(m_display, hidden, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (answer == GrabSuccess)
            XUngrabKeyboard(m_display, CurrentTime);
        XDestroyWindow(m_display, hidden);
        XFlush(m_display);
        return answer == AlreadyGrabbed;
    }

    // The editor's icon in the tray: a small window of the editor's class
    // that the tray took into its own.
    Window TrayIcon()
    {
        const Window root = DefaultRootWindow(m_display);
        for (Window window : WindowsIn(root)) {
            const Window parent = ParentOf(window);
            XClassHint hint {};
            if (parent == root || parent == None || !XGetClassHint(m_display, window, &hint))
                continue;
            const bool ours = hint.res_class && std::string(hint.res_class) == "Quibel";
            XFree(hint.res_name);
            XFree(hint.res_class);
            const QSize size = SizeOf(window);
            if (ours && Viewable(window) && size.width() <= 64 && size.height() <= 64)
                return window;
        }
        return None;
    }

    void ClickOn(Window window, unsigned int button)
    {
        const QSize size = SizeOf(window);
        Window child = None;
        int x = 0;
        int y = 0;
        XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), size.width() / 2,
            size.height() / 2, &x, &y, &child);
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(m_display, button, True, CurrentTime);
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
        XFlush(m_display);
    }

    // Whether the screen shows the saved page's green in the main window.
    bool ShowsThePage(Window main)
    {
        const QSize size = SizeOf(main);
        XImage* image
            = XGetImage(m_display, main, 0, 0, size.width(), size.height(), AllPlanes, ZPixmap);
        if (!image)
            return false;
        int green = 0;
        for (int y = 0; y < size.height(); y += 4) {
            for (int x = 0; x < size.width(); x += 4) {
                const unsigned long pixel = XGetPixel(image, x, y);
                const unsigned long r = (pixel & image->red_mask) >> 16;
                const unsigned long g = (pixel & image->green_mask) >> 8;
                const unsigned long b = pixel & image->blue_mask;
                green += g >= 200 && r <= 60 && b <= 60 ? 1 : 0;
            }
        }
        XDestroyImage(image);
        return green > 100;
    }

    // The settings of a user whose window was 700 by 500 pixels before they
    // maximised it (or who left it so), with the tray icon that hides the
    // minimised window.
    static void WriteSettings(const std::string& saveFolder, int state = 1)
    {
        CQuibelConfig config;
        config.Load();
        config.MainWindow = kNormal;
        config.MainWindowState = state;
        config.ShowTaskTray = 6;
        config.ShowHtmlView = 0;
        config.SaveDirPath = saveFolder.c_str();
        config.Save();
    }

    // What quitting maximised stored: the maximised state and the normal
    // rectangle; the next start is maximised, and un-maximised the window
    // has the size the user gave it.
    void ExpectTheNormalSizeBackAfterAMaximisedQuit(const std::string& path,
        const QProcessEnvironment& environment, const CRect& normal = kNormal)
    {
        const CQuibelConfig stored = Stored();
        EXPECT_EQ(stored.MainWindowState, 1);
        EXPECT_EQ(stored.MainWindow, normal)
            << Describe(stored.MainWindow) << " instead of " << Describe(normal);

        CChildProgram editor(QUIBEL_PROGRAM, {QString::fromStdString(path)}, environment);
        const HWND window = WaitForEditor(editor, "Quibel - [desktop.qbt]");
        ASSERT_NE(window, nullptr);
        const Window main = MaximisedMainWindow();
        ASSERT_NE(main, None);
        SetMaximised(main, false);
        ASSERT_TRUE(testenv::PumpUntil([&] { return !Maximised(main); }, 30000));
        const QSize size(normal.Width(), normal.Height());
        EXPECT_TRUE(testenv::PumpUntil([&] { return SizeOf(main) == size; }, 30000))
            << SizeOf(main).width() << "x" << SizeOf(main).height();
        Quit(editor, window);
    }

    // The widths of the empty white insides of the tree and the list, the
    // two longest white runs of the row of the window where they are
    // longest together (a row below every item); 0 for none.
    std::pair<int, int> PaneWidths(Window window)
    {
        const QSize size = SizeOf(window);
        XImage* image
            = XGetImage(m_display, window, 0, 0, size.width(), size.height(), AllPlanes, ZPixmap);
        if (!image)
            return {0, 0};
        const unsigned long white = image->red_mask | image->green_mask | image->blue_mask;
        std::pair<int, int> best {0, 0};
        for (int y = 0; y < size.height(); ++y) {
            std::vector<std::pair<int, int>> runs;
            int start = -1;
            for (int x = 0; x <= size.width(); ++x) {
                const bool in = x < size.width() && (XGetPixel(image, x, y) & white) == white;
                if (in && start < 0)
                    start = x;
                if (!in && start >= 0) {
                    runs.emplace_back(x - start, start);
                    start = -1;
                }
            }
            if (runs.size() < 2)
                continue;
            std::sort(runs.rbegin(), runs.rend());
            const auto& left = runs[0].second < runs[1].second ? runs[0] : runs[1];
            const auto& right = runs[0].second < runs[1].second ? runs[1] : runs[0];
            if (left.first + right.first > best.first + best.second)
                best = {left.first, right.first};
        }
        XDestroyImage(image);
        return best;
    }

    static constexpr int kPanelHeight = 60;

    // A panel along the top of the screen that keeps its strip from other
    // windows, as a desktop's bar does.
    Window MapPanel(int height)
    {
        const Window root = DefaultRootWindow(m_display);
        const int width = DisplayWidth(m_display, DefaultScreen(m_display));
        const Window panel = XCreateSimpleWindow(m_display, root, 0, 0,
            static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0, 0);
        const Atom dock = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_DOCK", False);
        XChangeProperty(m_display, panel, XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False),
            XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
        // left, right, top, bottom, then each side's extent along the edge.
        const long strut[12] = {0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0};
        XChangeProperty(m_display, panel, XInternAtom(m_display, "_NET_WM_STRUT_PARTIAL", False),
            XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
        XChangeProperty(m_display, panel, XInternAtom(m_display, "_NET_WM_STRUT", False),
            XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 4);
        XMapWindow(m_display, panel);
        XFlush(m_display);
        return panel;
    }

    std::string m_opener;
    std::string m_opened;
};

TEST_F(WindowStateOnDesktopTest, TheMainWindowStaysOneMaximisedWindowThroughPageTrayAndFavourite)
{
    CScopedConfigHome home;
    const std::string folder = testenv::MakeTempFolder("desktop");
    const std::string path = folder + "/desktop.qbt";
    ASSERT_TRUE(WriteSavedPage(path, folder + "/page.html"));
    WriteSettings(folder);
    const QProcessEnvironment environment = DesktopEnvironment();
    {
        CChildProgram editor(QUIBEL_PROGRAM, {QString::fromStdString(path)}, environment);
        const HWND window = WaitForEditor(editor, "Quibel - [desktop.qbt]");
        ASSERT_NE(window, nullptr);
        const Window main = MaximisedMainWindow();
        ASSERT_NE(main, None);
        // No page shows yet: the start left the web engine alone.
        EXPECT_FALSE(MapsLibrary(editor.Pid(), "libQuibelWebEngine.so"));
        EXPECT_FALSE(MapsLibrary(editor.Pid(), "libQt6WebEngineCore"));

        // The entry chosen in the list (Tab goes from the tree to it): its
        // saved page shows in the browser pane, in the same maximised window.
        TakeKeyboard(window);
        if (HasFatalFailure())
            return;
        Press({VK_TAB});
        Press({VK_HOME});
        ASSERT_TRUE(testenv::PumpUntil([&] { return ShowsThePage(main); }, 120000))
            << "no page shown: " << DescribeShown();
        EXPECT_TRUE(MapsLibrary(editor.Pid(), "libQt6WebEngineCore"));
        EXPECT_EQ(ManagedWindow(kTitle), main) << "the main window was made anew";
        EXPECT_TRUE(Maximised(main));

        // Minimised, the window leaves the desktop for the tray; a click on
        // the icon brings the same window back, maximised.
        ASSERT_TRUE(testenv::PumpUntil([&] { return TrayIcon() != None; }, 30000))
            << "no icon in the tray";
        XIconifyWindow(m_display, main, DefaultScreen(m_display));
        XFlush(m_display);
        ASSERT_TRUE(testenv::PumpUntil(
            [&] { return !Viewable(main) && ManagedWindow(kTitle) == None; }, 30000))
            << "the minimised window did not go to the tray";
        ClickOn(TrayIcon(), Button1);
        // The window manager lists the window again once it has taken it
        // back, which may come after the window shows.
        ASSERT_TRUE(testenv::PumpUntil(
            [&] { return Viewable(main) && Maximised(main) && ManagedWindow(kTitle) == main; },
            30000))
            << "not back from the tray: " << DescribeShown();
        ASSERT_TRUE(testenv::PumpUntil([&] { return HasKeyboard(main); }, 30000))
            << "the window came back without the keyboard: " << DescribeShown();

        // The tray's menu, the root's folder, "Alpha", "Saved": the entry
        // opens once, in the same maximised window.
        ClickOn(TrayIcon(), Button3);
        ASSERT_TRUE(testenv::PumpUntil([&] { return OpenMenus() == 1; }, 30000))
            << "the tray's menu did not open: " << DescribeShown();
        // The keys go to the menu once it holds the keyboard; each folder's
        // menu shows before the next key.
        ASSERT_TRUE(testenv::PumpUntil([&] { return KeyboardHeldElsewhere(); }, 30000))
            << "the menu does not hold the keyboard";
        Press({VK_DOWN});
        Press({VK_RIGHT});
        ASSERT_TRUE(testenv::PumpUntil([&] { return OpenMenus() == 2; }, 30000))
            << "the root's menu did not open";
        Press({VK_RIGHT});
        ASSERT_TRUE(testenv::PumpUntil([&] { return OpenMenus() == 3; }, 30000))
            << "the menu of \"Alpha\" did not open";
        Press({VK_RETURN});
        ASSERT_TRUE(testenv::PumpUntil([&] { return LinesOf(m_opened) > 0; }, 30000))
            << "nothing opened: " << DescribeShown();
        // The editor answers a question only after the command is done,
        // so every opener it started has started by then.
        ASSERT_TRUE(testenv::PumpUntil(
            [] { return CQuibelFinder().FindRunningEditor() != nullptr; }, 30000));
        ASSERT_TRUE(testenv::PumpUntil([&] { return !Runs(m_opener); }, 30000));
        EXPECT_EQ(LinesOf(m_opened), 1) << testenv::ReadFileBytes(m_opened);
        EXPECT_EQ(ManagedWindow(kTitle), main);
        EXPECT_TRUE(Maximised(main)) << SizeOf(main).width() << "x" << SizeOf(main).height()
                                     << " viewable " << Viewable(main);

        Quit(editor, window);
        if (HasFatalFailure())
            return;
    }
    ExpectTheNormalSizeBackAfterAMaximisedQuit(path, environment);
}

// Started in the normal state and maximised by the user through the window
// manager, as a double click on the title does: quitting stores the normal
// rectangle with the maximised state.
TEST_F(WindowStateOnDesktopTest, AWindowTheUserMaximisedKeepsItsNormalRectangle)
{
    CScopedConfigHome home;
    const std::string folder = testenv::MakeTempFolder("normal");
    const std::string path = folder + "/desktop.qbt";
    ASSERT_TRUE(testshell::WriteDataFile(path, {"Alpha", "Beta"}, 0));
    WriteSettings(folder, 0);
    const QProcessEnvironment environment = DesktopEnvironment();
    {
        CChildProgram editor(QUIBEL_PROGRAM, {QString::fromStdString(path)}, environment);
        const HWND window = WaitForEditor(editor, "Quibel - [desktop.qbt]");
        ASSERT_NE(window, nullptr);
        const Window main
            = NormalMainWindow([this](Window shown) { return SizeOf(shown) == QSize(700, 500); });
        ASSERT_NE(main, None);
        SetMaximised(main, true);
        ASSERT_EQ(MaximisedMainWindow(), main);
        Quit(editor, window);
        if (HasFatalFailure())
            return;
    }
    ExpectTheNormalSizeBackAfterAMaximisedQuit(path, environment);
}

// A first start at the user's size and place, maximised and un-maximised
// with the title bar's button, then quit: the next start is not maximised,
// at that place and size, however often the user did so, and at the place
// the user then moved it to.
TEST_F(WindowStateOnDesktopTest, AWindowMaximisedAndUnMaximisedStartsAsTheUserLeftIt)
{
    CScopedConfigHome home;
    const std::string folder = testenv::MakeTempFolder("restored");
    const std::string path = folder + "/desktop.qbt";
    ASSERT_TRUE(testshell::WriteDataFile(path, {"Alpha", "Beta"}, 0));
    WriteSettings(folder, 0);
    const QProcessEnvironment environment = DesktopEnvironment();
    CRect left = kNormal;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        CChildProgram editor(QUIBEL_PROGRAM, {QString::fromStdString(path)}, environment);
        const HWND window = WaitForEditor(editor, "Quibel - [desktop.qbt]");
        ASSERT_NE(window, nullptr);
        const Window main
            = NormalMainWindow([&](Window shown) { return GeometryOf(shown) == left; });
        ASSERT_NE(main, None);
        // The user takes a moment: the editor has answered since it showed.
        ASSERT_TRUE(testenv::PumpUntil(
            [] { return CQuibelFinder().FindRunningEditor() != nullptr; }, 30000));
        ClickMaximiseButton(main);
        ASSERT_EQ(MaximisedMainWindow(), main);
        ClickMaximiseButton(main);
        ASSERT_TRUE(
            testenv::PumpUntil([&] { return !Maximised(main) && GeometryOf(main) == left; }, 30000))
            << Describe(GeometryOf(main));
        if (run == 1) {
            // Moved, as by its title bar: its frame moves, and only its
            // place changes.
            const CRect before = left;
            XMoveWindow(m_display, main, before.left + 30, before.top + 20);
            XFlush(m_display);
            ASSERT_TRUE(testenv::PumpUntil(
                [&] {
                    left = GeometryOf(main);
                    return (left.left != before.left || left.top != before.top)
                        && left.Width() == before.Width() && left.Height() == before.Height();
                },
                30000))
                << Describe(left);
        }
        Quit(editor, window);
        if (HasFatalFailure())
            return;
        const CQuibelConfig stored = Stored();
        EXPECT_EQ(stored.MainWindowState, 0);
        EXPECT_EQ(stored.MainWindow, left) << Describe(stored.MainWindow);
    }
}

// The tree 560 pixels wide in a window that starts maximised, though first
// laid out at its normal size of 540 by 380: un-maximised, the tree and the
// list keep the shares of the width the user saw, and the tree's width stays
// stored.
TEST_F(WindowStateOnDesktopTest, UnMaximisedTheTreeAndTheListKeepTheSharesTheUserSaw)
{
    CScopedConfigHome home;
    const std::string folder = testenv::MakeTempFolder("shares");
    const std::string path = folder + "/desktop.qbt";
    ASSERT_TRUE(testshell::WriteDataFile(path, {"Alpha", "Beta"}, 0));
    WriteSettings(folder);
    {
        CQuibelConfig config;
        config.Load();
        config.MainWindow = CRect(40, 100, 580, 480);
        config.TreeViewWidth = 560;
        config.Save();
    }
    CChildProgram editor(QUIBEL_PROGRAM, {QString::fromStdString(path)}, DesktopEnvironment());
    const HWND window = WaitForEditor(editor, "Quibel - [desktop.qbt]");
    ASSERT_NE(window, nullptr);
    const Window main = MaximisedMainWindow();
    ASSERT_NE(main, None);
    // The tree's share of the width the user saw: 560 pixels of the
    // maximised window.
    const double saw = 560.0 / SizeOf(main).width();
    double share = -1;
    const auto treeShare = [&] {
        const std::pair<int, int> panes = PaneWidths(main);
        share = panes.second > 0 ? static_cast<double>(panes.first) / (panes.first + panes.second)
                                 : -1;
        return share;
    };
    EXPECT_TRUE(testenv::PumpUntil([&] { return std::abs(treeShare() - saw) < 0.05; }, 30000))
        << "maximised, the tree's share is " << share << ", not " << saw;
    ClickMaximiseButton(main);
    ASSERT_TRUE(testenv::PumpUntil(
        [&] { return !Maximised(main) && SizeOf(main) == QSize(540, 380); }, 30000))
        << SizeOf(main).width() << "x" << SizeOf(main).height();
    EXPECT_TRUE(testenv::PumpUntil([&] { return std::abs(treeShare() - saw) < 0.05; }, 30000))
        << "un-maximised, the tree's share is " << share << ", not " << saw;
    Quit(editor, window);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Stored().TreeViewWidth, 560);
}

TEST_F(WindowStateOnDesktopTest, AFirstRunThatNeverShowedTheBrowserPaneStoresNoPaneHeights)
{
    CScopedConfigHome home;
    const std::string path = testenv::MakeTempFolder("first") + "/first.qbt";
    ASSERT_TRUE(testshell::WriteDataFile(path, {"Alpha", "Beta"}, 0));
    CChildProgram editor(QUIBEL_PROGRAM, {QString::fromStdString(path)}, DesktopEnvironment());
    const HWND window = WaitForEditor(editor, "Quibel - [first.qbt]");
    ASSERT_NE(window, nullptr);
    Quit(editor, window);
    if (HasFatalFailure())
        return;
    const CQuibelConfig stored = Stored();
    EXPECT_EQ(stored.ListViewHeight, -1);
    EXPECT_EQ(stored.HtmlFrameHeight, -1);
    // What was shown is stored all the same.
    EXPECT_GT(stored.TreeViewWidth, 0);
}

// The user makes the window as wide as the screen, or as tall as it, and a
// second later maximises it through the window manager, then takes that
// back and maximises it again: un-maximised, the window has the user's size
// again, in this run and after a maximised quit in the next. So too when the
// editor is too busy to look from the user's size until it quits, and reads
// what the window manager said only then, and when a panel takes a strip of
// the screen while the window is maximised, so the window manager fits the
// window to what is left.
TEST_F(WindowStateOnDesktopTest, AFullWidthOrFullHeightWindowKeepsItsSizeThroughMaximising)
{
    struct Case
    {
        bool wide;
        bool busy;
        bool panel;
    };
    for (const Case& test : {Case {true, false, false}, Case {false, false, false},
             Case {true, true, false}, Case {true, false, true}}) {
        const bool wide = test.wide;
        SCOPED_TRACE(std::string(wide ? "full width" : "full height") + (test.busy ? ", busy" : "")
            + (test.panel ? ", a panel" : ""));
        CScopedConfigHome home;
        const std::string folder = testenv::MakeTempFolder("span");
        const std::string path = folder + "/desktop.qbt";
        ASSERT_TRUE(testshell::WriteDataFile(path, {"Alpha", "Beta"}, 0));
        WriteSettings(folder, 0);
        const QProcessEnvironment environment = DesktopEnvironment();
        CRect sized;
        Window panel = None;
        {
            CChildProgram editor(QUIBEL_PROGRAM, {QString::fromStdString(path)}, environment);
            const HWND window = WaitForEditor(editor, "Quibel - [desktop.qbt]");
            ASSERT_NE(window, nullptr);
            const Window main = NormalMainWindow([this](Window shown) {
                return SizeOf(shown) == QSize(700, 500)
                    && GetWindowProperty(shown, "_NET_FRAME_EXTENTS").size() == 4;
            });
            ASSERT_NE(main, None);
            // The frame fills the area the desktop leaves to windows along
            // one direction, as the user's dragging of its edges makes it.
            const auto area = GetWindowProperty(DefaultRootWindow(m_display), "_NET_WORKAREA");
            const auto frame = GetWindowProperty(main, "_NET_FRAME_EXTENTS");
            ASSERT_GE(area.size(), 4u);
            const int areaX = static_cast<int>(area[0]);
            const int areaY = static_cast<int>(area[1]);
            const int areaWidth = static_cast<int>(area[2]);
            const int areaHeight = static_cast<int>(area[3]);
            const int across = static_cast<int>(frame[0] + frame[1]);
            const int down = static_cast<int>(frame[2] + frame[3]);
            const QSize size
                = wide ? QSize(areaWidth - across, 400) : QSize(700, areaHeight - down);
            const int left = wide ? areaX : 100;
            const int top = wide ? 150 : areaY;
            if (test.busy)
                kill(static_cast<pid_t>(editor.Pid()), SIGSTOP);
            XMoveResizeWindow(m_display, main, left, top, static_cast<unsigned>(size.width()),
                static_cast<unsigned>(size.height()));
            XFlush(m_display);
            // The window manager may size the window before it moves it.
            sized = CRect(left, top, left + size.width(), top + size.height());
            ASSERT_TRUE(testenv::PumpUntil([&] { return GeometryOf(main) == sized; }, 30000))
                << Describe(GeometryOf(main));
            testenv::PumpFor(1000);

            SetMaximised(main, true);
            ASSERT_EQ(MaximisedMainWindow(), main);
            SetMaximised(main, false);
            EXPECT_TRUE(
                testenv::PumpUntil([&] { return !Maximised(main) && SizeOf(main) == size; }, 30000))
                << SizeOf(main).width() << "x" << SizeOf(main).height();
            SetMaximised(main, true);
            ASSERT_EQ(MaximisedMainWindow(), main);
            if (test.busy)
                kill(static_cast<pid_t>(editor.Pid()), SIGCONT);
            if (test.panel) {
                const int top = GeometryOf(main).top;
                panel = MapPanel(kPanelHeight);
                EXPECT_TRUE(testenv::PumpUntil(
                    [&] { return GeometryOf(main).top >= top + kPanelHeight; }, 30000))
                    << Describe(GeometryOf(main));
            }
            Quit(editor, window);
            if (HasFatalFailure())
                return;
        }
        if (panel != None) {
            XDestroyWindow(m_display, panel);
            XFlush(m_display);
            panel = None;
            ASSERT_TRUE(testenv::PumpUntil(
                [&] {
                    const auto area
                        = GetWindowProperty(DefaultRootWindow(m_display), "_NET_WORKAREA");
                    return area.size() >= 4 && area[1] < static_cast<unsigned long>(kPanelHeight);
                },
                30000));
        }
        ExpectTheNormalSizeBackAfterAMaximisedQuit(path, environment, sized);
    }
}

} // namespace
