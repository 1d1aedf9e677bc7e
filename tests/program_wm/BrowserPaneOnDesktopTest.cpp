// The built editor's browser pane on a desktop (run_on_desktop.sh): the
// pane opens at the height the user left it at in an earlier run, and a run
// that never shows the pane keeps that height stored; the folder tree keeps
// its width, though the window first shows smaller than the stored sizes
// before the window manager maximises it. A click on one of several selected
// entries shows that entry's page. Only a main window that may show the pane
// is drawn through OpenGL; one made so later, when the pane first shows,
// stays maximised and keeps the user's normal size.
#include "document/QuibelDoc.h"
#include "foundation/QuibelConfig.h"
#include "model/ObjectSelection.h"
#include "model/QbFolder.h"
#include "model/QbURL.h"
#include "model/TreeState.h"
#include "shell/ChildProgram.h"
#include "support/EventPump.h"
#include "support/ScopedConfigHome.h"
#include "support/TestEnvironment.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "EditorOnDesktop.h"

#include <X11/extensions/XTest.h>

namespace {

using testshell::CChildProgram;

const char kTitle[] = "Quibel - [pane.qbt]";
// The option dialog's title as the desktop has it.
const char kOptionsTitle[] = u8"オプション設定";
// What the user dragged the pane to.
constexpr int kPaneHeight = 358;

// A root holding "Alpha", whose entries are pages kept on disk, each all of
// one colour (given as in CSS), and "Beta", empty; the tree opens on
// "Alpha".
bool WriteSavedPages(
    const std::string& path, const std::vector<std::pair<std::string, std::string>>& colours)
{
    CQuibelDoc document;
    document.m_bAutoDelete = FALSE;
    if (!document.OnNewDocument())
        return false;
    auto* alpha = new CQbFolder("Alpha");
    CQbObjectVector top {alpha, new CQbFolder("Beta")};
    document.Insert(top, CObjectSelection(document.GetRoot(), nullptr), FALSE);
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    for (const auto& [name, colour] : colours) {
        const std::string page = (folder / (name + ".html")).string();
        testenv::WriteFileBytes(
            page, "<html><body style=\"background:" + colour + "\">saved page</body></html>");
        auto* saved = new CQbURL(name.c_str(), ("file://" + page).c_str());
        CQbObjectVector entries {saved};
        document.Insert(entries, CObjectSelection(alpha, nullptr), FALSE);
        saved->SetPropertyString("PATH", (name + ".html").c_str(), "");
    }
    CTreeState state;
    state.SetSelectedFolder(alpha);
    state.SetExpandedFolders({document.GetRoot()});
    document.SetRoot(document.GetRoot(), state);
    return document.OnSaveDocument(path.c_str()) != FALSE;
}

// One entry, "Saved", all green.
bool WriteSavedPage(const std::string& path)
{
    return WriteSavedPages(path, {{"Saved", "#00ff00"}});
}

class BrowserPaneOnDesktopTest : public x11test::CEditorOnDesktopFixture
{
protected:
    // A maximised main window, smaller than the stored sizes when it is
    // not, that shows the pane for saved pages only, with the heights of
    // the list and the pane and the tree's width (-1 for none).
    static void WriteSettings(
        const std::string& saveFolder, int list, int pane, int tree = -1, int show = 0)
    {
        CQuibelConfig config;
        config.Load();
        config.MainWindow = CRect(100, 80, 500, 380);
        config.TreeViewWidth = tree;
        config.MainWindowState = 1;
        config.ShowHtmlView = show;
        config.SaveDirPath = saveFolder.c_str();
        config.ListViewHeight = list;
        config.HtmlFrameHeight = pane;
        config.Save();
    }

    // The height of the saved page's green in the main window.
    int PageHeight(Window main) { return HeightInColour(main, 0, 255, 0); }

    // The window's pixels.
    struct CShot
    {
        QSize size;
        std::vector<unsigned long> pixels;
    };
    CShot Shoot(Window window)
    {
        CShot shot;
        shot.size = SizeOf(window);
        XImage* image = XGetImage(
            m_display, window, 0, 0, shot.size.width(), shot.size.height(), AllPlanes, ZPixmap);
        if (!image)
            return CShot();
        for (int y = 0; y < shot.size.height(); ++y) {
            for (int x = 0; x < shot.size.width(); ++x)
                shot.pixels.push_back(XGetPixel(image, x, y));
        }
        XDestroyImage(image);
        return shot;
    }

    // The band of rows, at least 20 pixels of each changed, that changed the
    // most between the two shots: where a row of the list came to be
    // selected, say. Empty when none did.
    static QRect ChangedBand(const CShot& before, const CShot& after)
    {
        if (before.size != after.size || before.pixels.size() != after.pixels.size())
            return QRect();
        const int width = before.size.width();
        QRect best;
        long bestArea = 0;
        QRect band;
        long area = 0;
        for (int y = 0; y <= before.size.height(); ++y) {
            int changed = 0;
            int left = width;
            int right = -1;
            for (int x = 0; y < before.size.height() && x < width; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * width + x;
                if (before.pixels[at] != after.pixels[at]) {
                    ++changed;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
            if (changed >= 20) {
                band = band.isValid() ? band.united(QRect(left, y, right - left + 1, 1))
                                      : QRect(left, y, right - left + 1, 1);
                area += changed;
                continue;
            }
            if (area > bestArea) {
                best = band;
                bestArea = area;
            }
            band = QRect();
            area = 0;
        }
        return best;
    }

    // A click of the first button at that point of the window.
    void ClickAt(Window window, const QPoint& point)
    {
        Window child = None;
        int x = 0;
        int y = 0;
        XTranslateCoordinates(
            m_display, window, DefaultRootWindow(m_display), point.x(), point.y(), &x, &y, &child);
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(m_display, Button1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, Button1, False, CurrentTime);
        XFlush(m_display);
    }

    // Starts the editor on the document; when `choose`, the entry with the
    // saved page is chosen in the list (Tab goes from the tree to it) and
    // the page's height, once it shows and holds still, is returned. Then
    // the editor is quit.
    int Run(const std::string& path, bool choose, int expected = 0)
    {
        CChildProgram editor(QUIBEL_PROGRAM, {QString::fromStdString(path)}, DesktopEnvironment());
        const HWND window = WaitForEditor(editor, kTitle);
        if (!window)
            return -1;
        const Window main = MaximisedMainWindow(kTitle);
        if (main == None)
            return -1;
        int height = 0;
        if (choose) {
            TakeKeyboard(window);
            if (HasFatalFailure())
                return -1;
            Press({VK_TAB});
            Press({VK_HOME});
            if (expected > 0) {
                EXPECT_TRUE(testenv::PumpUntil(
                    [&] {
                        height = PageHeight(main);
                        return height == expected;
                    },
                    120000))
                    << "the page shows " << height << " pixels high: " << DescribeShown();
            } else {
                // Not knowing the height, the one two looks running find.
                int previous = -1;
                EXPECT_TRUE(testenv::PumpUntil(
                    [&] {
                        const int now = PageHeight(main);
                        const bool settled = now > 0 && now == previous;
                        previous = now;
                        if (!settled)
                            testenv::PumpFor(200);
                        return settled;
                    },
                    120000))
                    << "no page shown: " << DescribeShown();
                height = previous;
            }
        }
        Quit(editor, window);
        return height;
    }
};

TEST_F(BrowserPaneOnDesktopTest, ThePaneOpensAtTheHeightTheUserLeftAndARunWithoutItKeepsIt)
{
    CScopedConfigHome home;
    const std::string folder = testenv::MakeTempFolder("pane");
    const std::string path = folder + "/pane.qbt";
    ASSERT_TRUE(WriteSavedPage(path));

    // A first run shows the page in the pane's share of the window; what
    // the pane's bars take of it is told by the stored height.
    WriteSettings(folder, -1, -1);
    const int firstPage = Run(path, true);
    if (HasFatalFailure())
        return;
    ASSERT_GT(firstPage, 0);
    const CQuibelConfig first = Stored();
    ASSERT_GT(first.ListViewHeight, 0);
    ASSERT_GT(first.HtmlFrameHeight, firstPage);
    const int bars = first.HtmlFrameHeight - firstPage;
    const int rows = first.ListViewHeight + first.HtmlFrameHeight;
    ASSERT_GT(rows - kPaneHeight, 100) << rows;

    // The user had dragged the pane to 358 pixels and the tree to 560: the
    // next run shows the page in a pane of that height, and stores both
    // again.
    WriteSettings(folder, rows - kPaneHeight, kPaneHeight, 560);
    EXPECT_EQ(Run(path, true, kPaneHeight - bars), kPaneHeight - bars);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Stored().ListViewHeight, rows - kPaneHeight);
    EXPECT_EQ(Stored().HtmlFrameHeight, kPaneHeight);
    EXPECT_EQ(Stored().TreeViewWidth, 560);

    // A run that only shows folders leaves the heights as the user left
    // them.
    Run(path, false);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Stored().ListViewHeight, rows - kPaneHeight);
    EXPECT_EQ(Stored().HtmlFrameHeight, kPaneHeight);
    EXPECT_EQ(Stored().TreeViewWidth, 560);
}

// Two entries with pages of their own: the last one chosen shows its page;
// after all rows were selected (Ctrl+A), a click on the other one shows the
// other's page. Ctrl+click on the entry shown takes it out of the
// selection: the pane shows the one left chosen, or goes when none is.
TEST_F(BrowserPaneOnDesktopTest, AClickOnOneOfTheSelectedEntriesShowsItsPage)
{
    CScopedConfigHome home;
    const std::string folder = testenv::MakeTempFolder("chosen");
    const std::string path = folder + "/pane.qbt";
    ASSERT_TRUE(WriteSavedPages(path, {{"Green", "#00ff00"}, {"Red", "#ff0000"}}));
    WriteSettings(folder, -1, -1);
    CChildProgram editor(QUIBEL_PROGRAM, {QString::fromStdString(path)}, DesktopEnvironment());
    const HWND window = WaitForEditor(editor, kTitle);
    ASSERT_NE(window, nullptr);
    const Window main = MaximisedMainWindow(kTitle);
    ASSERT_NE(main, None);
    TakeKeyboard(window);
    if (HasFatalFailure())
        return;
    auto green = [&] { return HeightInColour(main, 0, 255, 0); };
    auto red = [&] { return HeightInColour(main, 255, 0, 0); };
    // From the tree to the list, and to its last entry.
    Press({VK_TAB});
    Press({VK_END});
    ASSERT_TRUE(testenv::PumpUntil([&] { return green() > 0 || red() > 0; }, 120000))
        << "no page shown: " << DescribeShown();
    const bool greenFirst = green() > 0;
    auto shows = [&](bool isGreen) {
        return isGreen ? green() > 0 && red() == 0 : red() > 0 && green() == 0;
    };
    ASSERT_TRUE(testenv::PumpUntil([&] { return shows(greenFirst); }, 60000));

    // The row that Ctrl+A adds to the selection, once it holds still.
    const CShot before = Shoot(main);
    Press({VK_CONTROL, 'A'});
    QRect row;
    QRect previous;
    ASSERT_TRUE(testenv::PumpUntil(
        [&] {
            row = ChangedBand(before, Shoot(main));
            const bool settled = row.isValid() && row == previous;
            previous = row;
            if (!settled)
                testenv::PumpFor(200);
            return settled;
        },
        60000))
        << "no row came to be selected";
    ClickAt(main, row.center());
    EXPECT_TRUE(testenv::PumpUntil([&] { return shows(!greenFirst); }, 60000))
        << "green " << green() << ", red " << red();

    // All rows again: the last one chosen shows. Ctrl+click takes it out of
    // the selection, and the pane shows the entry left chosen; taking that
    // one out too leaves none, and the pane goes.
    Press({VK_CONTROL, 'A'});
    EXPECT_TRUE(testenv::PumpUntil([&] { return shows(greenFirst); }, 60000))
        << "green " << green() << ", red " << red();
    const auto controlClick = [&](const QPoint& point) {
        keybd_event(VK_CONTROL, 0, 0, 0);
        ClickAt(main, point);
        keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
    };
    controlClick(row.center() + QPoint(0, row.height()));
    EXPECT_TRUE(testenv::PumpUntil([&] { return shows(!greenFirst); }, 60000))
        << "green " << green() << ", red " << red();
    controlClick(row.center());
    EXPECT_TRUE(testenv::PumpUntil([&] { return green() == 0 && red() == 0; }, 60000))
        << "green " << green() << ", red " << red();
    Quit(editor, window);
}

// The user had kept the pane hidden ("ShowHtmlView" 2), so the maximised
// main window was not drawn through OpenGL; "自動表示切り替え" in the options,
// then an entry with a saved page: Qt makes the window anew for the page.
// The desktop shows it maximised still, un-maximised it has the user's size,
// and the size the user then gives it is the one stored. A window the user
// had un-maximised before comes anew as the user left it, and is stored so.
TEST_F(BrowserPaneOnDesktopTest, AWindowMadeAnewForThePaneKeepsItsStateAndTheUsersSize)
{
    for (const bool maximised : {true, false}) {
        SCOPED_TRACE(maximised ? "maximised" : "un-maximised first");
        CScopedConfigHome home;
        const std::string folder = testenv::MakeTempFolder("anew");
        const std::string path = folder + "/pane.qbt";
        ASSERT_TRUE(WriteSavedPage(path));
        WriteSettings(folder, -1, -1, -1, 2);
        CChildProgram editor(QUIBEL_PROGRAM, {QString::fromStdString(path)}, DesktopEnvironment());
        const HWND window = WaitForEditor(editor, kTitle);
        ASSERT_NE(window, nullptr);
        const Window first = MaximisedMainWindow(kTitle);
        ASSERT_NE(first, None);
        const QSize normal(400, 300);
        CRect left;
        if (!maximised) {
            ClickMaximiseButton(first);
            ASSERT_TRUE(testenv::PumpUntil(
                [&] { return !Maximised(first) && SizeOf(first) == normal; }, 30000))
                << SizeOf(first).width() << "x" << SizeOf(first).height();
            left = GeometryOf(first);
        }

        // The options with the keyboard: the page "表示" from its tab, back
        // to the radio buttons of "HTMLビュー" and to the first of them, and
        // OK.
        TakeKeyboard(window);
        if (HasFatalFailure())
            return;
        ChooseMenuItem('T', 'O');
        Window options = None;
        ASSERT_TRUE(testenv::PumpUntil(
            [&] {
                options = ManagedWindow(kOptionsTitle);
                return options != None && Viewable(options) && FocusedXWindow() == options;
            },
            60000))
            << DescribeShown();
        Press({VK_RIGHT});
        Press({VK_SHIFT, VK_TAB});
        Press({VK_LEFT});
        Press({VK_LEFT});
        Press({VK_RETURN});
        ASSERT_TRUE(testenv::PumpUntil([&] { return ManagedWindow(kOptionsTitle) == None; }, 60000))
            << DescribeShown();

        TakeKeyboard(window);
        if (HasFatalFailure())
            return;
        Press({VK_TAB});
        Press({VK_HOME});
        Window main = None;
        ASSERT_TRUE(testenv::PumpUntil(
            [&] {
                main = ManagedWindow(kTitle);
                return main != None && main != first && Viewable(main) && PageHeight(main) > 0;
            },
            120000))
            << "no page in a window made anew: " << DescribeShown();
        if (maximised) {
            EXPECT_TRUE(Maximised(main));
            SetMaximised(main, false);
            EXPECT_TRUE(testenv::PumpUntil(
                [&] { return !Maximised(main) && SizeOf(main) == normal; }, 30000))
                << SizeOf(main).width() << "x" << SizeOf(main).height();
        } else {
            // Where the user left it, as wide at least as the pane needs.
            EXPECT_FALSE(Maximised(main));
            EXPECT_TRUE(testenv::PumpUntil(
                [&] {
                    const CRect now = GeometryOf(main);
                    return now.left == left.left && now.top == left.top
                        && now.Width() >= left.Width() && now.Height() == left.Height();
                },
                30000))
                << Describe(GeometryOf(main)) << " after " << Describe(left);
        }
        const QSize size(600, 420);
        XMoveResizeWindow(m_display, main, 150, 120, static_cast<unsigned>(size.width()),
            static_cast<unsigned>(size.height()));
        XFlush(m_display);
        ASSERT_TRUE(testenv::PumpUntil([&] { return SizeOf(main) == size; }, 30000))
            << SizeOf(main).width() << "x" << SizeOf(main).height();
        const CRect sized = GeometryOf(main);
        Quit(editor, window);
        if (HasFatalFailure())
            return;
        const CQuibelConfig stored = Stored();
        EXPECT_EQ(stored.ShowHtmlView, 0);
        EXPECT_EQ(stored.MainWindowState, 0);
        EXPECT_EQ(stored.MainWindow, sized) << Describe(stored.MainWindow);
    }
}

// A window drawn through OpenGL has a visual chosen for it; one drawn
// without it has the screen's own.
TEST_F(BrowserPaneOnDesktopTest, OnlyAWindowThatMayShowThePaneIsDrawnThroughOpenGL)
{
    CScopedConfigHome home;
    const std::string folder = testenv::MakeTempFolder("kind");
    const std::string path = folder + "/pane.qbt";
    ASSERT_TRUE(WriteSavedPage(path));
    const VisualID screens
        = XVisualIDFromVisual(DefaultVisual(m_display, DefaultScreen(m_display)));
    for (const int show : {0, 1, 2}) {
        SCOPED_TRACE("ShowHtmlView " + std::to_string(show));
        WriteSettings(folder, -1, -1, -1, show);
        CChildProgram editor(QUIBEL_PROGRAM, {QString::fromStdString(path)}, DesktopEnvironment());
        const HWND window = WaitForEditor(editor, kTitle);
        ASSERT_NE(window, nullptr);
        const Window main = MaximisedMainWindow(kTitle);
        ASSERT_NE(main, None);
        XWindowAttributes attributes;
        ASSERT_TRUE(XGetWindowAttributes(m_display, main, &attributes));
        if (show == 2)
            EXPECT_EQ(XVisualIDFromVisual(attributes.visual), screens);
        else
            EXPECT_NE(XVisualIDFromVisual(attributes.visual), screens);
        Quit(editor, window);
        if (HasFatalFailure())
            return;
    }
}

} // namespace
