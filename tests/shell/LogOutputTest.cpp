#include "ShellFixture.h"

#include "checker/CheckerLog.h"
#include "document/ShellServices.h"
#include "platform/settings/AppProfile.h"
#include "platform/settings/RegistryStore.h"
#include "platform/time/WinTime.h"
#include "shell/BrowserDDE.h"
#include "shell/ServiceHooks.h"
#include "support/DdeTestServer.h"

#include <fstream>
#include <thread>

namespace {

using LogOutputTest = testshell::ShellTest;

// 2005-01-01 00:00:00 UTC, 09:00 in Japan.
constexpr std::int64_t kNewYear = 1104537600;

TEST(LogLineTest, LineIsTheLocalTimeAndTheText)
{
    EXPECT_EQ(FormatLogLine("「本」を追加しました。", kNewYear + 3661),
        "01/01 10:01:01 「本」を追加しました。\n");
    EXPECT_EQ(FormatLogLine("", kNewYear), "01/01 09:00:00 \n");
    // A time that cannot be broken down leaves the time text empty.
    EXPECT_EQ(FormatLogLine("x", -5), " x\n");
}

TEST_F(LogOutputTest, LogKeepsItsLast255Lines)
{
    SetTimeForTesting(kNewYear);
    for (int i = 1; i <= 300; ++i) {
        CString text;
        text.Format("行%d", i);
        WriteLog(text);
    }
    SetTimeForTesting(std::nullopt);
    EXPECT_EQ(LogLineCount(), 256);
    EXPECT_EQ(LogLine(0), "01/01 09:00:00 行46");
    EXPECT_EQ(LogLine(254), "01/01 09:00:00 行300");
    EXPECT_EQ(LogLine(255), "");
}

TEST_F(LogOutputTest, TextWithLineBreaksMakesSeveralLines)
{
    SetTimeForTesting(kNewYear);
    WriteLog("一行目\n二行目");
    WriteLog("三行目");
    SetTimeForTesting(std::nullopt);
    EXPECT_EQ(LogLineCount(), 4);
    EXPECT_EQ(LogLine(0), "01/01 09:00:00 一行目");
    EXPECT_EQ(LogLine(1), "二行目");
    EXPECT_EQ(LogLine(2), "01/01 09:00:00 三行目");
}

TEST_F(LogOutputTest, StatusTextGoesToTheMessagePane)
{
    SetStatusText("このフォルダには追加できません。");
    EXPECT_EQ(m_frame->m_statusBar.GetPaneText(0), "このフォルダには追加できません。");
    EXPECT_NE(m_frame->m_statusBar.GetPaneText(1), "このフォルダには追加できません。");
}

TEST_F(LogOutputTest, PasswordsOfUrlsNeverShow)
{
    SetTimeForTesting(kNewYear);
    WriteLog("ftp://user:secret@example.com/ のチェックを完了しました");
    SetTimeForTesting(std::nullopt);
    EXPECT_EQ(LogLine(0), "01/01 09:00:00 ftp://user:****@example.com/ のチェックを完了しました");
    SetStatusText("http://user:secret@example.com/ をチェックしています");
    EXPECT_EQ(
        m_frame->m_statusBar.GetPaneText(0), "http://user:****@example.com/ をチェックしています");
}

TEST_F(LogOutputTest, WithoutTheEditorsMainWindowNothingHappens)
{
    // Another thread has no main window.
    std::thread([] {
        WriteLog("from a worker");
        SetStatusText("from a worker");
    }).join();
    EXPECT_EQ(LogLineCount(), 1);
    EXPECT_EQ(m_frame->m_statusBar.GetPaneText(0), "");

    // A main window that is not the editor's.
    CMDIFrameWnd* plain = new CMDIFrameWnd;
    ASSERT_TRUE(plain->LoadFrame(IDR_MAINFRAME));
    m_app->m_pMainWnd = plain;
    WriteLog("to a plain window");
    SetStatusText("to a plain window");
    m_app->m_pMainWnd = m_frame;
    plain->DestroyFrame();
    EXPECT_EQ(LogLineCount(), 1);

    // No log bar yet, then no main window at all.
    std::unique_ptr<CLogEdit> log = std::move(m_frame->m_log);
    WriteLog("before the log bar");
    m_frame->m_log = std::move(log);
    CloseFrame();
    WriteLog("after the main window");
    SetStatusText("after the main window");
}

TEST_F(LogOutputTest, LowerLayersLinesReachTheLogFromAnyThread)
{
    SetTimeForTesting(kNewYear);
    {
        CShellServiceHooks hooks;
        WriteCheckerLog("on the user-interface thread");
        std::thread([] { WriteCheckerLog("from a check worker"); }).join();
        EXPECT_TRUE(testenv::PumpUntil([this] { return LogLineCount() == 3; }));
        EXPECT_EQ(LogLine(0), "01/01 09:00:00 on the user-interface thread");
        EXPECT_EQ(LogLine(1), "01/01 09:00:00 from a check worker");
    }
    // Without the hooks the lines go nowhere.
    WriteCheckerLog("after the shell");
    std::thread([] { WriteCheckerLog("after the shell"); }).join();
    QCoreApplication::processEvents();
    SetTimeForTesting(std::nullopt);
    EXPECT_EQ(LogLineCount(), 3);
}

TEST_F(LogOutputTest, DocumentsStatusTextAndBrowserQuestionReachTheShell)
{
    testdde::CDdeTestServer browser("Browser");
    ASSERT_TRUE(browser.IsListening());
    const char reply[] = R"("http://example.com/","例のページ","")";
    browser.Answer(CBrowserDDE::kTopic, CBrowserDDE::kItem, std::string(reply, sizeof reply));
    CString url;
    CString title;
    {
        CShellServiceHooks hooks;
        ShowStatusText("移動できません");
        EXPECT_EQ(m_frame->m_statusBar.GetPaneText(0), "移動できません");
        ASSERT_TRUE(QueryBrowserServices({"NotRunning", "Browser"}, url, title));
        EXPECT_EQ(url, "http://example.com/");
        EXPECT_EQ(title, "例のページ");
    }
    // The hooks are given back when the shell goes.
    ShowStatusText("after the shell");
    EXPECT_EQ(m_frame->m_statusBar.GetPaneText(0), "移動できません");
    EXPECT_FALSE(QueryBrowserServices({"Browser"}, url, title));
}

TEST_F(LogOutputTest, RegistryNoticeReachesTheLog)
{
    CShellServiceHooks hooks;
    AfxGetAppProfile().SetRegistryKey("Dorvane");
    ASSERT_TRUE(AfxGetAppProfile().WriteProfileInt("Options", "Probe", 1));
    {
        std::ofstream file(CRegistryStore::GetFilePath(), std::ios::app);
        file << "a line nobody can read\n";
    }
    ASSERT_TRUE(AfxGetAppProfile().WriteProfileInt("Options", "Probe", 2));
    ASSERT_TRUE(testenv::PumpUntil([this] { return LogLineCount() >= 2; }));
    EXPECT_NE(LogLine(0).Find("registry.unreadable"), -1) << LogLine(0);
}

} // namespace
