// The application object: the command line, the shell command, the main
// window only on the user-interface thread, the profile, and the active view
// that follows the keyboard focus.
#include "FrameworkFixture.h"

#include "platform/text/CodePage.h"
#include "resources/QuibelResources.h"
#include "resources/Resource.h"
#include "support/MessageBoxScript.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <thread>

using namespace testapp;

namespace {

// The arguments are taken by value: argv holds pointers into these strings, which live until the
// parse below has run. SetArguments gets the count and the array, in the form main receives them.
CCommandLineInfo Parse(CWinApp& app, std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    app.SetArguments(static_cast<int>(argv.size()), argv.data());
    CCommandLineInfo info;
    app.ParseCommandLine(info);
    return info;
}

} // namespace

TEST_F(FrameworkTest, TheCommandLineNamesTheFileToOpen)
{
    // With only the program name, the shell command is FileNew. Processing it opens one untitled
    // document, numbered 1.
    CCommandLineInfo none = Parse(*m_app, {"Quibel"});
    EXPECT_EQ(none.m_nShellCommand, CCommandLineInfo::FileNew);
    EXPECT_TRUE(m_app->ProcessShellCommand(none));
    ASSERT_EQ(Documents().size(), 1u);
    EXPECT_EQ(Documents()[0]->GetTitle(), CString("Quibel1"));

    // The file has a Japanese name in a temporary folder. It holds three bytes: 0x02 followed by
    // "ok". The literal is split so the hex escape ends at 02.
    std::string folder = testenv::MakeTempFolder("commandline");
    std::string path = folder + "/" + Cp932ToUtf8("日本語.qbd");
    testenv::WriteFileBytes(path,
        std::string("\x02"
                    "ok",
            3));
    // -nologo turns the splash off and the path makes the command FileOpen. The later "/ignored"
    // flag leaves the file name as the path.
    CCommandLineInfo open = Parse(*m_app, {"Quibel", "-nologo", path, "/ignored"});
    EXPECT_EQ(open.m_nShellCommand, CCommandLineInfo::FileOpen);
    EXPECT_FALSE(open.m_bShowSplash);
    // The UTF-8 argument is the program's code page 932 path.
    EXPECT_EQ(open.m_strFileName, FromFileSystemPath(path));
    // Opening adds a second document, whose text is read from the file.
    EXPECT_TRUE(m_app->ProcessShellCommand(open));
    ASSERT_EQ(Documents().size(), 2u);
    EXPECT_EQ(Documents()[1]->m_text, CString("ok"));

    // The path names a file that does not exist. Processing fails and exactly one message box is
    // shown.
    CCommandLineInfo missing = Parse(*m_app, {"Quibel", folder + "/none.qbd"});
    CMessageBoxScript boxes;
    EXPECT_FALSE(m_app->ProcessShellCommand(missing));
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST_F(FrameworkTest, TheMainWindowExistsOnlyOnTheUserInterfaceThread)
{
    EXPECT_EQ(AfxGetMainWnd(), Frame());
    EXPECT_EQ(AfxGetApp(), m_app.get());
    CWnd* seen = Frame();
    // seen starts as the frame, so a null can only come from AfxGetMainWnd on the other thread.
    // join finishes that thread before the check.
    std::thread([&] { seen = AfxGetMainWnd(); }).join();
    EXPECT_EQ(seen, nullptr);
}

TEST_F(FrameworkTest, ProfileValuesLiveUnderTheRegistryKeyAndProfileName)
{
    // The profile name is part of the registry path, so changing it moves where values are stored.
    m_app->m_pszProfileName = "Quibel Korvelle";
    EXPECT_TRUE(m_app->WriteProfileInt("Options", "AutoSaveTime", 60000));
    EXPECT_EQ(m_app->GetProfileInt("Options", "AutoSaveTime", 0), 60000u);
    EXPECT_EQ(
        AfxGetAppProfile().GetAppRegistryPath(), CString("Software\\Dorvane\\Quibel Korvelle"));
    EXPECT_TRUE(m_app->WriteProfileString("Options", "Name", "値"));
    EXPECT_EQ(m_app->GetProfileString("Options", "Name"), CString("値"));
    // Under the other name, the value written above is not found and the default 5 comes back.
    m_app->m_pszProfileName = "Quibel";
    EXPECT_EQ(m_app->GetProfileInt("Options", "AutoSaveTime", 5), 5u);
}

TEST_F(FrameworkTest, TheActiveViewFollowsTheKeyboardFocus)
{
    ASSERT_NE(NewDocument(), nullptr);
    auto* child = static_cast<CTestChildFrame*>(ActiveChild());
    // The outer splitter's top-left pane and the inner splitter's second-row pane are two
    // different views in the same child frame.
    CView* left = dynamic_cast<CView*>(child->m_outer->GetPane(0, 0));
    CView* bottom = dynamic_cast<CView*>(child->m_inner->GetPane(1, 0));
    ASSERT_TRUE(left && bottom);
    // The frame must be the active window before the focus can move to a view inside it.
    QApplication::setActiveWindow(Frame());
    bottom->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), bottom);
    EXPECT_EQ(child->GetActiveView(), bottom);
    // Commands now reach the focused view.
    Command(ID_NEXT_PANE);
    // From the bottom pane, the next pane is the left one. The active view and the keyboard focus
    // move together.
    EXPECT_EQ(child->GetActiveView(), left);
    EXPECT_EQ(QApplication::focusWidget(), left);
}

namespace {

// Passing false to the constructor makes the start fail. ExitInstance calls are counted, and 7 is
// added to the base's exit code so a test can tell whether Run returned that value.
class CCountingApp : public CWinApp
{
public:
    explicit CCountingApp(bool start)
        : m_start(start)
    {
    }
    BOOL InitInstance() override
    {
        if (!m_start)
            return FALSE;
        auto* frame = new CTestMainFrame;
        if (!frame->LoadFrame(IDR_MAINFRAME)) {
            delete frame;
            return FALSE;
        }
        m_pMainWnd = frame;
        // The user closes the window once the program runs.
        QTimer::singleShot(0, frame, [frame] { frame->SendMessage(WM_CLOSE); });
        return TRUE;
    }
    int ExitInstance() override
    {
        ++m_exits;
        return CWinApp::ExitInstance() + 7;
    }

    bool m_start;
    int m_exits = 0;
};

} // namespace

TEST(ApplicationTest, ExitInstanceRunsAlsoWhenTheStartFails)
{
    CCountingApp failing(false);
    // A failed start makes Run return -1 rather than ExitInstance's value, yet ExitInstance still
    // ran once.
    EXPECT_EQ(failing.Run(), -1);
    EXPECT_EQ(failing.m_exits, 1);
}

TEST(ApplicationTest, RunEndsWhenTheMainWindowCloses)
{
    RegisterQuibelResources();
    CCountingApp running(true);
    // 7 is the base ExitInstance's 0 plus the added 7, so Run returned ExitInstance's value after
    // the window closed. m_pMainWnd is cleared by then.
    EXPECT_EQ(running.Run(), 7);
    EXPECT_EQ(running.m_exits, 1);
    EXPECT_EQ(running.m_pMainWnd, nullptr);
    // Deletions deferred while the window closed run here, so the frame is gone before the next
    // test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ApplicationTest, AMainWindowDestroyedWhileNoLoopRunsEndsNoLaterLoop)
{
    RegisterQuibelResources();
    // A modal dialog's loop, for one, still runs until it is ended.
    CCountingApp idle(true);
    auto* frame = new CTestMainFrame;
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
    idle.m_pMainWnd = frame;
    // The frame is destroyed while no loop of the application runs.
    frame->DestroyFrame();
    EXPECT_EQ(idle.m_pMainWnd, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QEventLoop later;
    QTimer::singleShot(0, &later, [&later] { later.exit(5); });
    // The loop ends with its own code 5, which shows that no quit left by the destroyed main
    // window ended it first.
    EXPECT_EQ(later.exec(), 5);
}

// A test, or a start that fails before Run, closes the main window while no
// loop of the application runs: a later loop (a modal dialog's, a menu's)
// still runs until it is ended.
TEST(ApplicationTest, AMainWindowClosedOutsideRunEndsNoLaterLoop)
{
    RegisterQuibelResources();
    CWinApp app;
    auto* frame = new CTestMainFrame;
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
    app.m_pMainWnd = frame;
    // The window is closed by message while no loop runs, and the application's pointer to it is
    // cleared.
    frame->SendMessage(WM_CLOSE);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QEventLoop later;
    bool ran = false;
    QTimer::singleShot(0, &later, [&] {
        ran = true;
        later.exit(3);
    });
    // ran and the code 3 show that the timer ended the loop, not a quit left over from the close.
    EXPECT_EQ(later.exec(), 3);
    EXPECT_TRUE(ran);
}
