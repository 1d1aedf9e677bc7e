// Documents in their windows: titles, the save question, opening and saving
// through an archive, several windows on one document, the menu bar and the
// recent-file list.
#include "FrameworkFixture.h"

#include "platform/afx/DocManager.h"
#include "platform/afx/Menu.h"
#include "platform/afx/RecentFileList.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/CodePage.h"
#include "platform/text/QtText.h"
#include "resources/Resource.h"
#include "support/FileDialogScript.h"
#include "support/MessageBoxScript.h"
#include "support/TestEnvironment.h"

#include <QMdiSubWindow>

#include <QAction>
#include <QMdiSubWindow>
#include <QMenu>

using namespace testapp;

namespace {

// Builds a file in the layout the document's archive reads: one length byte, then the text's
// bytes. For "abc" that is 0x03 'a' 'b' 'c', four bytes, the same layout the save tests later
// compare against. It returns the joined path so callers can open the file or read it back.
std::string SavedFile(const std::string& folder, const char* name, const char* text)
{
    // What CTestDoc::Serialize writes: one archived string.
    std::string bytes(1, static_cast<char>(std::strlen(text)));
    bytes += text;
    std::string path = folder + "/" + name;
    testenv::WriteFileBytes(path, bytes);
    return path;
}

} // namespace

TEST_F(FrameworkTest, NewDocumentsAreNumberedAndTitleTheirWindows)
{
    // Each untitled document takes the next number after the application's title. The main
    // window's caption is "Quibel - " followed by the active document's title, so it moves to
    // Quibel2 once the second window opens.
    CTestDoc* first = NewDocument();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTitle(), CString("Quibel1"));
    EXPECT_EQ(Caption(ActiveChild()), CString("Quibel1"));
    EXPECT_EQ(Caption(Frame()), CString("Quibel - Quibel1"));
    CTestDoc* second = NewDocument();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetTitle(), CString("Quibel2"));
    EXPECT_EQ(Caption(Frame()), CString("Quibel - Quibel2"));
    // Each view of the window had its initial update once.
    for (CView* view : second->GetViews())
        EXPECT_EQ(static_cast<CTestView*>(view)->m_initialUpdates, 1);
    // Three views per window: the left pane and the two panes of the inner split, which the
    // pane-cycling test reads back.
    EXPECT_EQ(second->GetViews().size(), 3u);
}

TEST_F(FrameworkTest, MaximisedWindowShowsItsCaptionInBrackets)
{
    ASSERT_NE(NewDocument(), nullptr);
    // Maximising puts the child's title in brackets in the main window's caption.
    Frame()->MDIMaximize(ActiveChild());
    EXPECT_EQ(Caption(Frame()), CString("Quibel - [Quibel1]"));
    // The restore request other parts of the program send to the MDI area.
    SendMessage(Frame()->m_hWndMDIClient, WM_MDIRESTORE,
        reinterpret_cast<WPARAM>(ActiveChild()->GetSafeHwnd()), 0);
    // The wParam carries the child's window handle; once the child is restored, the brackets leave
    // the caption.
    EXPECT_EQ(Caption(Frame()), CString("Quibel - Quibel1"));
}

TEST_F(FrameworkTest, DocumentWindowsKeepTheMaximisedStateAsTheyComeAndGo)
{
    // A fixed frame size gives the viewport a known size, so the half-area bounds below mean
    // something.
    Frame()->resize(900, 600);
    ASSERT_NE(NewDocument(), nullptr);
    CMDIChildWnd* first = ActiveChild();
    Frame()->MDIMaximize(first);
    ASSERT_NE(NewDocument(), nullptr);
    CMDIChildWnd* second = ActiveChild();
    ASSERT_NE(second, first);
    // A window opened while another is maximised opens maximised too.
    EXPECT_TRUE(second->GetSubWindow()->isMaximized());

    // The maximised window goes: the one that comes to the front is
    // maximised, and so is the next new one.
    second->SendMessage(WM_CLOSE);
    Settle();
    ASSERT_EQ(ActiveChild(), first);
    // The area is the MDI viewport's size, which a maximised sub-window fills exactly.
    const QSize area = Frame()->GetMDIClient()->viewport()->size();
    EXPECT_TRUE(first->GetSubWindow()->isMaximized());
    EXPECT_EQ(first->GetSubWindow()->size(), area);
    ASSERT_NE(NewDocument(), nullptr);
    CMDIChildWnd* third = ActiveChild();
    EXPECT_TRUE(third->GetSubWindow()->isMaximized());
    EXPECT_EQ(third->GetSubWindow()->size(), area);
    // The number is 3 even though the second document is gone: numbers are not reused after a
    // close.
    EXPECT_EQ(Caption(Frame()), CString("Quibel - [Quibel3]"));

    // Restored, each window has a usable size of its own: most of the area,
    // never less than its panes can show.
    for (CMDIChildWnd* child : {third, first}) {
        Frame()->MDIActivate(child);
        SendMessage(Frame()->m_hWndMDIClient, WM_MDIRESTORE,
            reinterpret_cast<WPARAM>(child->GetSafeHwnd()), 0);
        Settle();
        const QMdiSubWindow* window = child->GetSubWindow();
        EXPECT_FALSE(window->isMaximized());
        // "Most of the area" is checked as at least half in each direction. With an 880 by 520
        // viewport, that means at least 440 by 260.
        EXPECT_GE(window->width(), area.width() / 2) << Caption(child);
        EXPECT_GE(window->height(), area.height() / 2) << Caption(child);
        EXPECT_GE(window->width(), window->minimumSizeHint().width());
        EXPECT_GE(window->height(), window->minimumSizeHint().height());
    }
}

TEST_F(FrameworkTest, ModifiedTitleAndSaveThroughTheArchive)
{
    CTestDoc* document = NewDocument();
    ASSERT_NE(document, nullptr);
    document->m_text = "ブックマーク";
    document->SetModifiedFlag(TRUE);
    // The modified flag appends " *" to both the child's caption and the main window's caption.
    EXPECT_EQ(Caption(ActiveChild()), CString("Quibel1 *"));
    EXPECT_EQ(Caption(Frame()), CString("Quibel - Quibel1 *"));

    std::string folder = testenv::MakeTempFolder("save");
    // The name is held in CP932 and converted to UTF-8 and then to a file-system path, so the save
    // also covers a non-ASCII file name.
    CString path = FromFileSystemPath(folder + "/" + Cp932ToUtf8("表示.qbd"));
    CFileDialogScript files;
    files.Choose(path);
    // The document has no path yet, so Save goes through the save dialog, and the script answers
    // it with the path.
    EXPECT_TRUE(Command(ID_FILE_SAVE));
    ASSERT_EQ(files.Shown().size(), 1u);
    EXPECT_EQ(files.Shown()[0].kind, FileDialogRequest::Save);
    // A first save proposes the title with the type's extension.
    EXPECT_EQ(files.Shown()[0].fileName, CString("Quibel1.qbd"));
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(document->GetPathName(), path);
    EXPECT_EQ(Caption(ActiveChild()), CString("表示.qbd"));
    // 12 is the byte length of the six-character text: two bytes per character, as this file's
    // literals are held in CP932.
    std::string expected = std::string(1, 12) + "ブックマーク";
    EXPECT_EQ(testenv::ReadFileBytes(ToFileSystemPath(path.Str())), expected);

    // Opening the same file again brings its window forward instead.
    CTestDoc* other = NewDocument();
    ASSERT_NE(other, nullptr);
    // Opening a path that is already open returns the open document, so only the original and the
    // untitled one exist.
    EXPECT_EQ(m_app->OpenDocumentFile(path), document);
    EXPECT_EQ(ActiveChild()->GetActiveDocument(), document);
    EXPECT_EQ(Documents().size(), 2u);
}

TEST_F(FrameworkTest, OpenReadsTheFileAndAFailedOpenSaysWhy)
{
    std::string folder = testenv::MakeTempFolder("open");
    std::string path = SavedFile(folder, "a.qbd", "abc");
    CTestDoc* document = dynamic_cast<CTestDoc*>(m_app->OpenDocumentFile(path.c_str()));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->m_text, CString("abc"));
    EXPECT_EQ(document->GetTitle(), CString("a.qbd"));
    EXPECT_FALSE(document->IsModified());

    // A string cut short ends the open with the archive's message.
    std::string broken = folder + "/broken.qbd";
    // The length byte promises five bytes, but only two follow, so the archive runs out partway
    // through the string.
    testenv::WriteFileBytes(broken,
        std::string("\x05"
                    "ab",
            3));
    CMessageBoxScript boxes;
    // The failed open returns null and shows one message naming the file. It leaves no document or
    // window behind; the one left is a.qbd.
    EXPECT_EQ(m_app->OpenDocumentFile(broken.c_str()), nullptr);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.Find("broken.qbd"), -1);
    EXPECT_EQ(Documents().size(), 1u);
    EXPECT_EQ(Frame()->GetMDIChildren().size(), 1u);
}

TEST_F(FrameworkTest, AFailedSaveKeepsTheOldFileAndTheModifiedFlag)
{
    std::string folder = testenv::MakeTempFolder("failsave");
    std::string path = SavedFile(folder, "keep.qbd", "old");
    CTestDoc* document = dynamic_cast<CTestDoc*>(m_app->OpenDocumentFile(path.c_str()));
    ASSERT_NE(document, nullptr);
    document->m_text = "new";
    document->SetModifiedFlag(TRUE);
    // The hook makes every atomic write fail. The previous hook is kept and put back right after
    // the save so that later tests write normally.
    AtomicWriteFailureHook previous
        = SetAtomicWriteFailureHook([](const CString&) { return true; });
    CMessageBoxScript boxes;
    EXPECT_FALSE(document->DoFileSave());
    SetAtomicWriteFailureHook(previous);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(document->IsModified());
    // The file still holds the old string: the failed write did not replace it.
    EXPECT_EQ(testenv::ReadFileBytes(path),
        std::string("\x03"
                    "old",
            4));
}

TEST_F(FrameworkTest, ClosingAModifiedDocumentAsksYesNoCancel)
{
    std::string folder = testenv::MakeTempFolder("close");
    std::string path = SavedFile(folder, "ask.qbd", "one");
    CTestDoc* document = dynamic_cast<CTestDoc*>(m_app->OpenDocumentFile(path.c_str()));
    ASSERT_NE(document, nullptr);
    document->m_text = "two";
    document->SetModifiedFlag(TRUE);

    CMessageBoxScript boxes;
    // Cancel stops the close, so the document stays open.
    boxes.Answer(IDCANCEL);
    Command(ID_FILE_CLOSE);
    ASSERT_EQ(boxes.Count(), 1u);
    // The question names the document by its title, which here is the file name.
    EXPECT_EQ(boxes.Shown()[0].text, CString("ask.qbd への変更を保存しますか?"));
    EXPECT_EQ(boxes.Shown()[0].type & MB_TYPEMASK, MB_YESNOCANCEL);
    ASSERT_EQ(Documents().size(), 1u);

    // Yes saves first and then closes, so the file now holds "two".
    boxes.Answer(IDYES);
    Command(ID_FILE_CLOSE);
    EXPECT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(Documents().empty());
    EXPECT_EQ(testenv::ReadFileBytes(path),
        std::string("\x03"
                    "two",
            4));

    CTestDoc* discarded = NewDocument();
    ASSERT_NE(discarded, nullptr);
    discarded->SetModifiedFlag(TRUE);
    // No closes the untitled document without keeping it; only one more box is shown.
    boxes.Answer(IDNO);
    Command(ID_FILE_CLOSE);
    EXPECT_EQ(boxes.Count(), 3u);
    EXPECT_TRUE(Documents().empty());
}

TEST_F(FrameworkTest, SecondWindowsAreNumberedAndOnlyTheLastCloseAsks)
{
    CTestDoc* document = NewDocument();
    ASSERT_NE(document, nullptr);
    CMDIChildWnd* first = ActiveChild();
    // A second window on the same document gives both windows a ":n" suffix and doubles the views
    // to six.
    Command(ID_WINDOW_NEW);
    CMDIChildWnd* second = ActiveChild();
    ASSERT_NE(second, first);
    EXPECT_EQ(Caption(first), CString("Quibel1:1"));
    EXPECT_EQ(Caption(second), CString("Quibel1:2"));
    EXPECT_EQ(document->GetViews().size(), 6u);

    document->SetModifiedFlag(TRUE);
    // The modified mark goes before the window number.
    EXPECT_EQ(Caption(second), CString("Quibel1 *:2"));
    CMessageBoxScript boxes(IDNO);
    second->SendMessage(WM_CLOSE);
    // A window closing while another window still shows the document asks nothing.
    EXPECT_EQ(boxes.Count(), 0u);
    Settle();
    // With one window left, its caption drops the number.
    EXPECT_EQ(Caption(first), CString("Quibel1 *"));
    ASSERT_EQ(Documents().size(), 1u);

    // Closing through the sub-window's own button goes the same way.
    first->GetSubWindow()->close();
    // The last window's close asks the question, and the IDNO given to the script discards the
    // changes.
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(Documents().empty());
    // The document is gone at once, but the sub-windows leave only once events are processed.
    Settle();
    EXPECT_TRUE(Frame()->GetMDIChildren().empty());
}

TEST_F(FrameworkTest, MenuBarFollowsTheActiveDocumentWindow)
{
    const std::vector<CString> mainMenu {"ファイル(&F)", "表示(&V)", "ヘルプ(&H)"};
    const std::vector<CString> documentMenu {
        "ファイル(&F)", "編集(&E)", "表示(&V)", "ツール(&T)", "ウィンドウ(&W)", "ヘルプ(&H)"};
    // Without a document the main menu has three entries; a document window brings in its own six.
    EXPECT_EQ(MenuBarTitles(), mainMenu);
    CTestDoc* document = NewDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(MenuBarTitles(), documentMenu);
    document->OnCloseDocument();
    // After the close the bar returns to the main menu once events are processed.
    Settle();
    EXPECT_EQ(MenuBarTitles(), mainMenu);
}

TEST_F(FrameworkTest, WindowMenuListsTheWindowsAndActivatesOne)
{
    ASSERT_NE(NewDocument(), nullptr);
    CMDIChildWnd* first = ActiveChild();
    ASSERT_NE(NewDocument(), nullptr);
    CMenu* bar = CMenu::FromHandle(Frame()->GetMenu());
    // Position 4 is the window menu in the document menu bar.
    CMenu* windows = bar->GetSubMenu(4);
    ASSERT_NE(windows, nullptr);
    // Showing the menu is what builds its window list.
    Q_EMIT windows->GetQMenu()->aboutToShow();
    int count = windows->GetMenuItemCount();
    // Positions 6 and 7 hold the two windows, so six fixed items come before them.
    ASSERT_EQ(count, 8);
    CString text;
    windows->GetMenuString(6, text, MF_BYPOSITION);
    EXPECT_EQ(text, CString("&1 Quibel1"));
    // The second window is active, so its entry, at the first window's id plus one, carries the
    // check.
    EXPECT_EQ(
        windows->GetMenuState(AFX_IDM_FIRST_MDICHILD + 1, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    // Each window's entry runs as a command, and the first id activates the first window.
    Command(AFX_IDM_FIRST_MDICHILD);
    EXPECT_EQ(ActiveChild(), first);
    // Opened again, the list is rebuilt, not doubled.
    Q_EMIT windows->GetQMenu()->aboutToShow();
    // Rebuilding replaces the two window entries, so the count stays at 8.
    EXPECT_EQ(windows->GetMenuItemCount(), 8);
}

TEST_F(FrameworkTest, NextPaneCyclesThroughTheVisiblePanes)
{
    ASSERT_NE(NewDocument(), nullptr);
    auto* child = static_cast<CTestChildFrame*>(ActiveChild());
    CView* left = dynamic_cast<CView*>(child->m_outer->GetPane(0, 0));
    CView* top = dynamic_cast<CView*>(child->m_inner->GetPane(0, 0));
    CView* bottom = dynamic_cast<CView*>(child->m_inner->GetPane(1, 0));
    ASSERT_TRUE(left && top && bottom);
    EXPECT_EQ(child->GetActiveView(), left);
    EXPECT_TRUE(IsEnabled(ID_NEXT_PANE));
    // The order is the left pane, then the top and bottom panes of the inner split, wrapping back
    // to the left pane.
    Command(ID_NEXT_PANE);
    EXPECT_EQ(child->GetActiveView(), top);
    Command(ID_NEXT_PANE);
    EXPECT_EQ(child->GetActiveView(), bottom);
    Command(ID_NEXT_PANE);
    EXPECT_EQ(child->GetActiveView(), left);
    Command(ID_PREV_PANE);
    EXPECT_EQ(child->GetActiveView(), bottom);
    // A hidden pane is stepped over.
    bottom->hide();
    Command(ID_NEXT_PANE);
    EXPECT_EQ(child->GetActiveView(), left);
    Command(ID_NEXT_PANE);
    Command(ID_NEXT_PANE);
    EXPECT_EQ(child->GetActiveView(), left);
}

TEST_F(FrameworkTest, AViewDeletedWhileItsWindowStaysLeavesTheRoute)
{
    CTestDoc* document = NewDocument();
    ASSERT_NE(document, nullptr);
    auto* child = static_cast<CTestChildFrame*>(ActiveChild());
    CView* active = child->GetActiveView();
    ASSERT_NE(active, nullptr);
    delete active;
    // Deleting the view clears the frame's pointer to it.
    EXPECT_EQ(child->GetActiveView(), nullptr);
    // The document drops the view too, leaving two.
    EXPECT_EQ(document->GetViews().size(), 2u);
    // The deleted view is asked no more; another view takes its place.
    EXPECT_FALSE(IsEnabled(ID_TEST_DOCUMENT_ONLY));
    child->SetActiveView(document->GetViews().front());
    EXPECT_TRUE(IsEnabled(ID_TEST_DOCUMENT_ONLY));
}

TEST_F(FrameworkTest, RecentFilesKeepFourAndTheEmptyListIsGreyed)
{
    CMenu* bar = CMenu::FromHandle(Frame()->GetMenu());
    CMenu* file = bar->GetSubMenu(0);
    // Showing the menu builds the list. While the list is empty, its first entry is a greyed
    // placeholder.
    Q_EMIT file->GetQMenu()->aboutToShow();
    CString text;
    file->GetMenuString(ID_FILE_MRU_FILE1, text, MF_BYCOMMAND);
    EXPECT_EQ(text, CString("最近使ったファイル"));
    EXPECT_EQ(file->GetMenuState(ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);

    std::string folder = testenv::MakeTempFolder("recent");
    std::vector<std::string> paths;
    // Five files are opened, but the list keeps four, newest first: 5.qbd at 0 and 2.qbd at 3,
    // while 1.qbd falls off.
    for (const char* name : {"1.qbd", "2.qbd", "3.qbd", "4.qbd", "5.qbd"}) {
        paths.push_back(SavedFile(folder, name, "x"));
        ASSERT_NE(m_app->OpenDocumentFile(paths.back().c_str()), nullptr);
    }
    CRecentFileList& recent = *m_app->m_pRecentFileList;
    ASSERT_EQ(recent.GetSize(), 4);
    EXPECT_EQ(recent[0], CString(paths[4]));
    EXPECT_EQ(recent[3], CString(paths[1]));

    // The document menu's list: four numbered entries, the newest first.
    bar = CMenu::FromHandle(Frame()->GetMenu());
    file = bar->GetSubMenu(0);
    Q_EMIT file->GetQMenu()->aboutToShow();
    for (UINT i = 0; i < 4; ++i) {
        file->GetMenuString(ID_FILE_MRU_FILE1 + i, text, MF_BYCOMMAND);
        CString display;
        recent.GetDisplayName(display, static_cast<int>(i));
        CString expected;
        // Each entry reads "&n " followed by the display name, numbered from 1.
        expected.Format("&%u %s", i + 1, display.GetString());
        EXPECT_EQ(text, expected);
        EXPECT_EQ(file->GetMenuState(ID_FILE_MRU_FILE1 + i, MF_BYCOMMAND) & MF_GRAYED, 0u);
    }
    Q_EMIT file->GetQMenu()->aboutToShow();
    // A second showing rebuilds the list rather than adding to it, so the count stays the same.
    EXPECT_EQ(file->GetMenuItemCount(), 12);

    // The list lives in the profile.
    m_app->SaveStdProfileSettings();
    // Entries are saved as File1 to File4, the newest first; File5 stays empty.
    EXPECT_EQ(m_app->GetProfileString("Recent File List", "File1"), CString(paths[4]));
    EXPECT_EQ(m_app->GetProfileString("Recent File List", "File4"), CString(paths[1]));
    EXPECT_EQ(m_app->GetProfileString("Recent File List", "File5"), CString());

    // A recent file that is gone leaves the list after the failure is shown.
    m_app->CloseAllDocuments(TRUE);
    std::remove(paths[1].c_str());
    CMessageBoxScript boxes;
    // The fourth entry is 2.qbd, whose file was just removed. The failed open shows one box and
    // then empties that entry.
    Command(ID_FILE_MRU_FILE4);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(recent[3], CString());
}

TEST(RecentFileListTest, LongPathsAreShortenedAtFolderBoundaries)
{
    // Paths are held in CP932, like this file's other literals, and limited to 30.
    struct Case
    {
        const char* path;
        const char* shown;
    } cases[] = {
        {"/a/b.qbd", "/a/b.qbd"},
        {"/home/user/bookmarks/2024/all.qbd", "/home/.../2024/all.qbd"},
        {"/home/user/ブックマーク/表示/とても長い名前のファイル.qbd",
            "とても長い名前のファイル.qbd"},
        {"/home/user/表表表表表表表表/x.qbd", "/home/.../x.qbd"},
    };
    // A short path stays whole. A longer one keeps its first folder, "..." and the trailing
    // folders that fit. When even that does not fit, only the file name is shown.
    for (const Case& test : cases)
        EXPECT_EQ(AbbreviatePath(test.path, 30), CString(test.shown)) << Cp932ToUtf8(test.path);
}
