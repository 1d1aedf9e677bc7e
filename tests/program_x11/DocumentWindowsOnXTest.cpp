// The built editor on a virtual X server as a new user meets it, in a main
// window of 1400 by 900 pixels that starts maximised: an entry chosen with
// a right click takes one paste, one confirmed deletion and one page save
// from its context menu, and a result of the search dialog one confirmed
// deletion from its own; Shift+F10 opens the menus and the question takes
// its letters; the list takes its share of the width and the browser pane
// its share of the height; and the document windows stay maximised while
// one closes, a new one opens and an import opens another. What the panes
// measured is read off the screen, and from the sizes the editor stores
// when it ends.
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
#include "support/HttpTestServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

// X11's headers last: their macros would break Qt's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "EditorOnX.h"
#include "ProgramFolder.h"

namespace {

using testshell::CChildProgram;

constexpr int kWidth = 1400;
constexpr int kHeight = 900;

// A root holding the folder "Alpha" (the tree's folder when the file opens)
// with an entry of each title at `url`, and the folder "Beta".
bool WriteEntries(
    const std::string& path, const std::vector<std::string>& titles, const std::string& url)
{
    CQuibelDoc document;
    document.m_bAutoDelete = FALSE;
    if (!document.OnNewDocument())
        return false;
    auto* alpha = new CQbFolder("Alpha");
    CQbObjectVector top {alpha, new CQbFolder("Beta")};
    document.Insert(top, CObjectSelection(document.GetRoot(), nullptr), FALSE);
    CQbObjectVector entries;
    for (const std::string& title : titles)
        entries.push_back(new CQbURL(title.c_str(), url.c_str()));
    document.Insert(entries, CObjectSelection(alpha, nullptr), FALSE);
    CTreeState state;
    state.SetSelectedFolder(alpha);
    state.SetExpandedFolders({document.GetRoot()});
    document.SetRoot(document.GetRoot(), state);
    return document.OnSaveDocument(path.c_str()) != FALSE;
}

// The number of entries the data file holds in "Alpha".
int EntriesInAlpha(const std::string& path)
{
    int count = 0;
    for (const std::string& line : testshell::Outline(path))
        count += line.rfind("Alpha/", 0) == 0 ? 1 : 0;
    return count;
}

// Whether the process has the web engine's library mapped: the editor
// loads it only when its browser pane first shows a page.
bool MapsWebEngine(qint64 pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("libQt6WebEngineCore") != std::string::npos)
            return true;
    }
    return false;
}

// The editor's settings as a first start finds them, but for the main
// window: 1400 by 900 pixels at the screen's corner, maximised (this
// server has no window manager, which would make it so). The folder of
// settings comes back as it was found.
class CFirstStartSettings
{
public:
    explicit CFirstStartSettings(const std::string& saveFolder)
    {
        const char* home = std::getenv("XDG_CONFIG_HOME");
        m_folder = std::string(home ? home : "") + "/Dorvane";
        m_backup = testenv::MakeTempFolder("settings") + "/Dorvane";
        m_existed = std::filesystem::exists(m_folder);
        if (m_existed) {
            std::filesystem::copy(m_folder, m_backup, std::filesystem::copy_options::recursive);
            std::filesystem::remove_all(m_folder);
        }
        AfxGetAppProfile().SetRegistryKey("Dorvane");
        AfxGetAppProfile().SetProfileName("Quibel Korvelle");
        CQuibelConfig config;
        config.Load();
        config.MainWindow = CRect(0, 0, kWidth, kHeight);
        config.MainWindowState = 1;
        config.TreeViewWidth = -1;
        config.ListViewWidth = -1;
        config.ListViewHeight = -1;
        config.HtmlFrameHeight = -1;
        config.ShowHtmlView = 0;
        config.SaveDirPath = saveFolder.c_str();
        config.Save();
    }
    ~CFirstStartSettings()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        if (m_existed)
            std::filesystem::copy(
                m_backup, m_folder, std::filesystem::copy_options::recursive, ignored);
    }
    CFirstStartSettings(const CFirstStartSettings&) = delete;
    CFirstStartSettings& operator=(const CFirstStartSettings&) = delete;

    // What the editor stored when it ended.
    static CQuibelConfig Stored()
    {
        CQuibelConfig config;
        config.Load();
        return config;
    }

private:
    std::string m_folder;
    std::string m_backup;
    bool m_existed = false;
};

// A run of highlighted pixels on the screen: the selected row of a list.
struct Band
{
    int top = -1;
    int bottom = -1;
    int left = -1;
    int right = -1;
    int CentreY() const { return (top + bottom) / 2; }
};

// The part of the screen a search for a row looks in, right and bottom
// excluded: by default, where the document window's list shows.
struct Area
{
    int left = kWidth / 4;
    int top = 0;
    int right = kWidth;
    int bottom = kHeight;
};

class DocumentWindowsOnXTest : public x11test::CEditorOnXFixture
{
protected:
    void SetUp() override
    {
        CEditorOnXFixture::SetUp();
        if (IsSkipped())
            return;
        Screen* screen = DefaultScreenOfDisplay(m_display);
        if (WidthOfScreen(screen) < kWidth || HeightOfScreen(screen) < kHeight)
            GTEST_SKIP() << "the screen is smaller than " << kWidth << "x" << kHeight;
    }

    // The pixels of the main window's part of the screen.
    struct Shot
    {
        explicit Shot(Display* display)
        {
            image = XGetImage(
                display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        }
        ~Shot()
        {
            if (image)
                XDestroyImage(image);
        }
        Shot(const Shot&) = delete;
        Shot& operator=(const Shot&) = delete;
        // Red, green and blue of the pixel, 0 to 255 each.
        void Colour(int x, int y, int& r, int& g, int& b) const
        {
            const unsigned long pixel = XGetPixel(image, x, y);
            r = static_cast<int>((pixel & image->red_mask) >> 16);
            g = static_cast<int>((pixel & image->green_mask) >> 8);
            b = static_cast<int>(pixel & image->blue_mask);
        }
        bool Highlighted(int x, int y) const
        {
            int r, g, b;
            Colour(x, y, r, g, b);
            return b >= 120 && b >= r + 60;
        }
        bool Green(int x, int y) const
        {
            int r, g, b;
            Colour(x, y, r, g, b);
            return g >= 200 && r <= 60 && b <= 60;
        }
        bool White(int x, int y) const
        {
            int r, g, b;
            Colour(x, y, r, g, b);
            return r >= 250 && g >= 250 && b >= 250;
        }
        XImage* image = nullptr;
    };

    // The first lines of the area whose longest run of blue is at least
    // `least` pixels long: the list's selected row for a long run (longer
    // than a tree item or a toolbar image), its first row for a short one,
    // as the score column tints its cells blue. The area is the document
    // window's list unless another is given.
    bool FindBlueRow(Band& band, int least, const Area& area = Area())
    {
        Shot shot(m_display);
        if (!shot.image)
            return false;
        band = Band();
        for (int y = std::max(area.top, 0); y < std::min(area.bottom, kHeight); ++y) {
            int runStart = -1;
            int best = 0;
            int bestLeft = -1;
            const int right = std::min(area.right, kWidth);
            for (int x = std::max(area.left, 0); x <= right; ++x) {
                const bool lit = x < right && shot.Highlighted(x, y);
                if (lit && runStart < 0)
                    runStart = x;
                if (!lit && runStart >= 0) {
                    if (x - runStart > best) {
                        best = x - runStart;
                        bestLeft = runStart;
                    }
                    runStart = -1;
                }
            }
            if (best >= least) {
                if (band.top < 0) {
                    band.top = y;
                    band.left = bestLeft;
                    band.right = bestLeft + best;
                }
                band.bottom = y;
            } else if (band.top >= 0) {
                return true;
            }
        }
        return band.top >= 0;
    }

    // Left-clicks the first row of the list and waits until it shows
    // selected.
    void SelectFirstRow(const Band& first, Band& selected)
    {
        MoveAndClick(first.left + 100, first.CentreY(), Button1);
        ASSERT_TRUE(testenv::PumpUntil(
            [&] { return FindBlueRow(selected, 150) && selected.top == first.top; }, 30000))
            << "the first row did not show selected";
    }

    // Where the list begins on the line `y`: past the white of the tree, its
    // edge and the splitter, the first white of the list again.
    int ListLeftOnLine(int y)
    {
        Shot shot(m_display);
        if (!shot.image)
            return -1;
        int x = 0;
        while (x < kWidth && !shot.White(x, y))
            ++x;
        while (x < kWidth && shot.White(x, y))
            ++x;
        while (x < kWidth && !shot.White(x, y))
            ++x;
        return x < kWidth ? x : -1;
    }

    void MoveAndClick(int x, int y, unsigned int button)
    {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(m_display, button, True, CurrentTime);
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
        XFlush(m_display);
    }

    // The lines of the column `x` that show the green of the saved page.
    int GreenLines(int x)
    {
        Shot shot(m_display);
        int lines = 0;
        for (int y = 0; shot.image && y < kHeight; ++y)
            lines += shot.Green(x, y) ? 1 : 0;
        return lines;
    }

    // A window of the editor other than its main window has the keyboard.
    bool DialogHasKeyboard()
    {
        const Window focus = FocusedXWindow();
        return focus != None && focus != PointerRoot && focus != DefaultRootWindow(m_display)
            && XTitleOf(focus).rfind("Quibel - ", 0) != 0;
    }

    // Right-clicks the row and waits for its menu.
    void OpenRowMenu(const Band& row)
    {
        const int before = ShownWindows();
        MoveAndClick(row.left + 20, row.CentreY(), Button3);
        ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindows() > before; }, 30000))
            << "the context menu did not open: " << DescribeShown();
    }

    // Selects the first row with a left click, then right-clicks it and
    // waits for its menu.
    void OpenFirstRowMenu(const Band& first, Band& row)
    {
        SelectFirstRow(first, row);
        if (!HasFatalFailure())
            OpenRowMenu(row);
    }

    // Ctrl+S, and the title without the mark of changes.
    void Save(HWND window, const std::string& title)
    {
        Press({VK_CONTROL, 'S'});
        ASSERT_TRUE(testenv::PumpUntil([&] { return TitleOf(window) == title; }, 30000))
            << TitleOf(window) << "; shown: " << DescribeShown();
    }

    // Gives the keyboard back to the main window, which no window manager
    // does when a box goes.
    void KeyboardBack(HWND window)
    {
        ASSERT_TRUE(SetForegroundWindow(window));
        ASSERT_TRUE(testenv::PumpUntil([&] {
            const Window focus = FocusedXWindow();
            return focus != None && XTitleOf(focus).rfind("Quibel - ", 0) == 0;
        })) << DescribeShown();
    }

    // The editor's main window once it shows `title`, with the keyboard;
    // null when either does not come (the test has failed).
    HWND WithKeyboard(CChildProgram& editor, const std::string& title)
    {
        const HWND window = WaitForEditor(editor, title);
        if (window)
            TakeKeyboard(window);
        return HasFatalFailure() ? nullptr : window;
    }

    // Where the top-level window shows on the screen.
    Area AreaOf(Window window)
    {
        XWindowAttributes attributes;
        Window child = 0;
        int x = 0;
        int y = 0;
        if (!XGetWindowAttributes(m_display, window, &attributes)
            || !XTranslateCoordinates(
                m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child))
            return Area {0, 0, 0, 0};
        return Area {x, y, x + attributes.width, y + attributes.height};
    }

    static QProcessEnvironment Environment()
    {
        QProcessEnvironment environment = testshell::EditorEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        return environment;
    }
};

TEST_F(DocumentWindowsOnXTest, ContextMenuChoicesRunOnceAndThePanesTakeTheirShares)
{
    testnet::HttpTestServer server;
    server.Route("/page.html",
        testnet::HttpResponse::Text(
            200, "<html><body style=\"background:#00ff00\">saved page</body></html>")
            .With("Content-Type", "text/html"));
    const std::string folder = testenv::MakeTempFolder("menus");
    const std::string path = folder + "/menus.qbt";
    ASSERT_TRUE(WriteEntries(path, {"First", "Second"}, server.Url("/page.html")));
    std::filesystem::create_directories(folder + "/pages");
    CFirstStartSettings settings(folder + "/pages");

    CChildProgram editor(QUIBEL_PROGRAM, {QString::fromStdString(path)}, Environment());
    const HWND window = WaitForEditor(editor, "Quibel - [menus.qbt]");
    ASSERT_NE(window, nullptr);
    // No page shows yet: the start left the web engine's libraries alone.
    EXPECT_FALSE(MapsWebEngine(editor.Pid()));
    TakeKeyboard(window);
    if (HasFatalFailure())
        return;

    // The list's first row, found by its score cell; the list shows right
    // of the tree's 40 %, at least a third of the width.
    Band first;
    ASSERT_TRUE(testenv::PumpUntil([&] { return FindBlueRow(first, 30); }, 30000))
        << "no row in the list: " << DescribeShown();
    EXPECT_GE(kWidth - first.left, kWidth / 3) << "the list begins at " << first.left;
    EXPECT_GE(first.left, kWidth / 4) << "the tree is " << first.left << " wide";

    // The first entry copied, then "貼り付け(&P)" from its menu: one copy.
    Band row;
    SelectFirstRow(first, row);
    if (HasFatalFailure())
        return;
    Press({VK_CONTROL, 'C'});
    OpenRowMenu(row);
    if (HasFatalFailure())
        return;
    const int shown = ShownWindows() - 1;
    Press({'P'});
    ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindows() == shown; }, 30000));
    Save(window, "Quibel - [menus.qbt]");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(EntriesInAlpha(path), 3);

    // "削除(&D)": one question, answered with Enter (はい); a second one
    // would keep the keys, and Ctrl+S would never save.
    OpenFirstRowMenu(first, row);
    if (HasFatalFailure())
        return;
    Press({'D'});
    ASSERT_TRUE(testenv::PumpUntil(
        [&] { return ShownWindows() == shown + 1 && DialogHasKeyboard(); }, 30000))
        << "no question: " << DescribeShown();
    Press({VK_RETURN});
    ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindows() == shown; }, 30000))
        << DescribeShown();
    KeyboardBack(window);
    if (HasFatalFailure())
        return;
    Save(window, "Quibel - [menus.qbt]");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(EntriesInAlpha(path), 2);

    // "保存(&H)" > "保存開始(&D)" on the first row: the page is saved, and
    // the browser pane shows it.
    OpenFirstRowMenu(first, row);
    if (HasFatalFailure())
        return;
    Press({'H'});
    ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindows() == shown + 2; }, 30000))
        << "the save menu did not open: " << DescribeShown();
    Press({'D'});
    // The run over one entry ends by choosing it, which shows its page.
    ASSERT_TRUE(testenv::PumpUntil([&] { return GreenLines(kWidth * 3 / 4) > 0; }, 120000))
        << "no page shown; requests: " << server.Requests().size() << "; " << DescribeShown();
    EXPECT_TRUE(MapsWebEngine(editor.Pid()));
    EXPECT_EQ(server.Requests().size(), 1u);
    ASSERT_TRUE(testenv::PumpUntil([&] { return TitleOf(window) == "Quibel - [menus.qbt *]"; }))
        << TitleOf(window);
    Save(window, "Quibel - [menus.qbt]");
    if (HasFatalFailure())
        return;

    ChooseMenuItem('F', 'X');
    ASSERT_EQ(editor.WaitForExit(testshell::kEditorWaitMs), 0)
        << editor.ReadAllErrors().toStdString();
    // The sizes the user left, as the editor stored them.
    const CQuibelConfig stored = CFirstStartSettings::Stored();
    EXPECT_GE(stored.ListViewWidth, kWidth / 3);
    ASSERT_GT(stored.ListViewHeight, 0);
    EXPECT_GE(stored.HtmlFrameHeight, (stored.ListViewHeight + stored.HtmlFrameHeight) / 4)
        << stored.HtmlFrameHeight << " below a list of " << stored.ListViewHeight;
}

// The keys a user of the system's boxes and menus presses: Shift+F10 opens
// the list's and the tree's menus as the Menu key does, and the question of
// 削除 takes N (no) and Y (yes) and no Esc, having no キャンセル.
TEST_F(DocumentWindowsOnXTest, ShiftF10OpensTheMenusAndTheQuestionTakesItsLetters)
{
    const std::string folder = testenv::MakeTempFolder("keys");
    const std::string path = folder + "/keys.qbt";
    ASSERT_TRUE(WriteEntries(path, {"First", "Second"}, "http://127.0.0.1/page.html"));
    CFirstStartSettings settings(folder);

    CChildProgram editor(QUIBEL_PROGRAM, {QString::fromStdString(path)}, Environment());
    const HWND window = WithKeyboard(editor, "Quibel - [keys.qbt]");
    ASSERT_NE(window, nullptr);
    Band first;
    ASSERT_TRUE(testenv::PumpUntil([&] { return FindBlueRow(first, 30); }, 30000))
        << "no row in the list: " << DescribeShown();
    Band row;
    SelectFirstRow(first, row);
    if (HasFatalFailure())
        return;

    // Shift+F10 on the selected row, "削除(&D)", then the keys that answer.
    const int shown = ShownWindows();
    auto deleteAnsweredWith = [&](std::initializer_list<UINT> keys) {
        Press({VK_SHIFT, VK_F10});
        ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindows() == shown + 1; }, 30000))
            << "Shift+F10 opened no menu: " << DescribeShown();
        Press({'D'});
        ASSERT_TRUE(testenv::PumpUntil(
            [&] { return ShownWindows() == shown + 1 && DialogHasKeyboard(); }, 30000))
            << "no question: " << DescribeShown();
        for (UINT key : keys)
            Press({key});
        ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindows() == shown; }, 30000))
            << "the question did not take the keys: " << DescribeShown();
        KeyboardBack(window);
    };
    // Esc leaves a question without キャンセル open, so the Y after it
    // still answers the question.
    deleteAnsweredWith({UINT('N')});
    if (HasFatalFailure())
        return;
    deleteAnsweredWith({UINT(VK_ESCAPE), UINT('Y')});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(testenv::PumpUntil([&] { return TitleOf(window) == "Quibel - [keys.qbt *]"; }))
        << TitleOf(window);

    // Tab to the tree: Shift+F10 opens its menu, Esc closes it.
    Press({VK_TAB});
    Press({VK_SHIFT, VK_F10});
    ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindows() == shown + 1; }, 30000))
        << "Shift+F10 opened no menu in the tree: " << DescribeShown();
    Press({VK_ESCAPE});
    ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindows() == shown; }, 30000))
        << DescribeShown();

    // Only the answer Y deleted an entry.
    Save(window, "Quibel - [keys.qbt]");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(EntriesInAlpha(path), 1);
    ChooseMenuItem('F', 'X');
    EXPECT_EQ(editor.WaitForExit(testshell::kEditorWaitMs), 0)
        << editor.ReadAllErrors().toStdString();
}

TEST_F(DocumentWindowsOnXTest, DocumentWindowsStayMaximisedThroughCloseNewAndImport)
{
    const std::string folder = testenv::MakeTempFolder("windows");
    const std::string path = folder + "/windows.qbt";
    ASSERT_TRUE(testshell::WriteDataFile(path, {"Alpha"}, 0));
    // A bookmark file that the import library's Netscape import reads; the
    // library offers the file it read last, which is this one.
    const std::string bookmarks = folder + "/bookmarks.html";
    testenv::WriteFileBytes(bookmarks,
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n"
        "<DL><p>\n<DT><A HREF=\"http://imported.example/\">Imported</A>\n</DL><p>\n");
    // The library keeps its settings beside itself: the editor runs from a
    // program folder of the test's own.
    const std::string programFolder = folder + "/program";
    std::filesystem::create_directory(programFolder);
    const x11test::CProgramFolder program(QUIBEL_PROGRAM, programFolder);
    const std::filesystem::path builtSettings
        = std::filesystem::path(QUIBEL_PROGRAM).parent_path() / "plugin" / "Tranvek.ini";
    const bool builtSettingsBefore = std::filesystem::exists(builtSettings);
    testenv::WriteFileBytes(program.Beside("plugin/Tranvek.ini"),
        "[Options]\r\nIMPORTBOOKMARK4FILE=\"" + bookmarks + "\"\r\n");
    CFirstStartSettings settings(folder);

    CChildProgram editor(program.Program().c_str(), {QString::fromStdString(path)}, Environment());
    const HWND window = WaitForEditor(editor, "Quibel - [windows.qbt]");
    ASSERT_NE(window, nullptr);
    TakeKeyboard(window);
    if (HasFatalFailure())
        return;
    auto titled = [&](const std::string& title) {
        return testenv::PumpUntil([&] { return TitleOf(window) == title; }, 30000);
    };

    // A second window, maximised as the first; closed, the first is still.
    Press({VK_CONTROL, 'N'});
    ASSERT_TRUE(titled("Quibel - [Quibel1]")) << TitleOf(window);
    ChooseMenuItem('F', 'C');
    ASSERT_TRUE(titled("Quibel - [windows.qbt]")) << TitleOf(window);

    // A new window in the maximised main window: the list takes the 60 %
    // right of the tree, at least a third of the width.
    Press({VK_CONTROL, 'N'});
    ASSERT_TRUE(titled("Quibel - [Quibel2]")) << TitleOf(window);
    int listLeft = -1;
    EXPECT_TRUE(testenv::PumpUntil(
        [&] {
            listLeft = ListLeftOnLine(kHeight / 2);
            return listLeft > 0 && kWidth - listLeft >= kWidth / 3;
        },
        30000))
        << "the list begins at " << listLeft;

    // "ツール(&T)" > "インポート" > "Netscapeのブックマークをインポート": the
    // library's file dialog offers the file; Enter reads it into a new
    // window, maximised too.
    const int before = ShownWindows();
    Press({VK_MENU, 'T'});
    ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindows() > before; }, 30000))
        << "the tools menu did not open";
    // From the top the last item, "オプション(&O)"; past the export popup,
    // the import popup, which opens at its first item.
    for (UINT key : {VK_UP, VK_UP, VK_UP, VK_RIGHT})
        Press({key});
    ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindows() > before + 1; }, 30000))
        << "the import menu did not open: " << DescribeShown();
    Press({VK_RETURN});
    ASSERT_TRUE(testenv::PumpUntil(
        [&] { return ShownWindows() == before + 1 && DialogHasKeyboard(); }, 30000))
        << "no file dialog: " << DescribeShown();
    Press({VK_RETURN});
    ASSERT_TRUE(titled("Quibel - [Quibel3 *]")) << TitleOf(window) << "; " << DescribeShown();

    // Every window, brought to the front from "ウィンドウ(&W)", is maximised.
    KeyboardBack(window);
    if (HasFatalFailure())
        return;
    const std::pair<UINT, const char*> windows[] = {{'1', "Quibel - [windows.qbt]"},
        {'2', "Quibel - [Quibel2]"}, {'3', "Quibel - [Quibel3 *]"}};
    for (const auto& [digit, title] : windows) {
        ChooseMenuItem('W', digit);
        EXPECT_TRUE(titled(title)) << TitleOf(window);
    }

    // The imported document saved under a name typed into the dialog, so
    // that the editor ends without a question.
    Press({VK_CONTROL, 'S'});
    ASSERT_TRUE(testenv::PumpUntil([&] { return DialogHasKeyboard(); }, 30000))
        << "no save dialog: " << DescribeShown();
    Press({VK_CONTROL, 'A'});
    for (UINT key :
        {UINT('I'), UINT('M'), UINT('P'), VK_OEM_PERIOD, UINT('Q'), UINT('B'), UINT('T')})
        Press({key});
    Press({VK_RETURN});
    ASSERT_TRUE(titled("Quibel - [imp.qbt]")) << TitleOf(window) << "; " << DescribeShown();
    KeyboardBack(window);
    if (HasFatalFailure())
        return;
    ChooseMenuItem('F', 'X');
    EXPECT_EQ(editor.WaitForExit(testshell::kEditorWaitMs), 0)
        << editor.ReadAllErrors().toStdString();
    // The library wrote its settings into the test's folder, none beside
    // the built library.
    EXPECT_NE(testenv::ReadFileBytes(program.Beside("plugin/Tranvek.ini")).find(bookmarks),
        std::string::npos);
    EXPECT_EQ(std::filesystem::exists(builtSettings), builtSettingsBefore);
}

TEST_F(DocumentWindowsOnXTest, AResultOfTheSearchDialogIsDeletedFromItsMenuOnce)
{
    const std::string folder = testenv::MakeTempFolder("search");
    const std::string path = folder + "/search.qbt";
    ASSERT_TRUE(WriteEntries(path, {"Keep", "Gone"}, "http://127.0.0.1/page.html"));
    CFirstStartSettings settings(folder);

    CChildProgram editor(QUIBEL_PROGRAM, {QString::fromStdString(path)}, Environment());
    const HWND window = WithKeyboard(editor, "Quibel - [search.qbt]");
    ASSERT_NE(window, nullptr);

    // Ctrl+F opens "検索" with the keyboard in its text; "gone" typed and
    // Enter find the one entry.
    const int shown = ShownWindows() + 1;
    Press({VK_CONTROL, 'F'});
    Window dialog = None;
    ASSERT_TRUE(testenv::PumpUntil(
        [&] { return (dialog = ShownWindowTitled(u8"検索")) != None && DialogHasKeyboard(); },
        30000))
        << "no search dialog: " << DescribeShown();
    // The keys go to the text once it shows its blue frame of focus, a
    // thin band the width of the text.
    Band frame;
    ASSERT_TRUE(testenv::PumpUntil([&] {
        const Area place = AreaOf(dialog);
        return FindBlueRow(frame, (place.right - place.left) / 3, place)
            && frame.bottom - frame.top < 8;
    })) << "the text has no focus: "
        << DescribeShown();
    for (UINT key : {'G', 'O', 'N', 'E'})
        Press({key});
    Press({VK_RETURN});

    // A click below the result gives the list the keyboard, Home selects
    // the result, which then shows as a blue band across the list. The
    // dialog may still be taking its place when it first shows: the click
    // is tried again where it shows then.
    Area area;
    // The row's texts break its blue into runs a sixth of the dialog wide
    // or more; the text box's frame is a thin line of blue above it.
    auto findResult = [&](Band& band) {
        Area below = area;
        while (FindBlueRow(band, (area.right - area.left) / 6, below)) {
            if (band.bottom - band.top >= 8)
                return true;
            below.top = band.bottom + 1;
        }
        return false;
    };
    Band row;
    bool selected = false;
    // A click that missed the dialog gives the keys to the main window,
    // whose first row Home would select: the row counts only while the
    // dialog keeps its place and the keys.
    auto inDialog = [&] {
        const Area now = AreaOf(dialog);
        return FocusedXWindow() == dialog && now.left == area.left && now.top == area.top
            && now.right == area.right && now.bottom == area.bottom;
    };
    for (int attempt = 0; attempt < 5 && !selected; ++attempt) {
        area = AreaOf(dialog);
        MoveAndClick((area.left + area.right) / 2, area.bottom - 20, Button1);
        Press({VK_HOME});
        selected = testenv::PumpUntil([&] { return findResult(row) && inDialog(); }, 5000);
        if (!selected) {
            // As a window manager would, when the dialog is clicked.
            XSetInputFocus(m_display, dialog, RevertToParent, CurrentTime);
            XFlush(m_display);
        }
    }
    ASSERT_TRUE(selected) << "no result selected in the dialog at " << area.left << "," << area.top
                          << " to " << area.right << "," << area.bottom << ": " << DescribeShown();

    // "削除(&D)" from the result's menu: one question, answered with Enter
    // (はい); a second one would keep the keys, and Ctrl+S would never save.
    OpenRowMenu(row);
    if (HasFatalFailure())
        return;
    const std::vector<Window> withMenu = ShownTopLevels();
    Press({'D'});
    ASSERT_TRUE(testenv::PumpUntil(
        [&] {
            const Window focus = FocusedXWindow();
            return ShownWindows() == shown + 1 && XTitleOf(focus) == "Quibel"
                && std::find(withMenu.begin(), withMenu.end(), focus) == withMenu.end();
        },
        30000))
        << "not one question with the keys: " << DescribeShown();
    Press({VK_RETURN});
    ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindows() == shown; }, 30000))
        << DescribeShown();
    ASSERT_TRUE(testenv::PumpUntil([&] { return TitleOf(window) == "Quibel - [search.qbt *]"; }))
        << TitleOf(window) << "; " << DescribeShown();
    KeyboardBack(window);
    if (HasFatalFailure())
        return;
    Save(window, "Quibel - [search.qbt]");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(testshell::Outline(path), (std::vector<std::string> {"Alpha", "Alpha/Keep", "Beta"}));

    // "ファイル(&F)" > "終了(&X)": the dialog goes with the main window.
    const int withDialog = ShownWindows();
    Press({VK_MENU, 'F'});
    ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindows() > withDialog; }, 30000))
        << "the menu did not open: " << DescribeShown();
    Press({'X'});
    EXPECT_EQ(editor.WaitForExit(testshell::kEditorWaitMs), 0)
        << editor.ReadAllErrors().toStdString();
}

} // namespace
