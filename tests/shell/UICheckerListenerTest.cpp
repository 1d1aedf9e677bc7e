// The user interface's link-check listener on a real run driver with
// workers that answer at once: log and status lines, the status-bar bar,
// the result dialog opened after the driver is done, the fetched headers,
// and a run started from the result dialog of another run.
#include "shell/UICheckerListener.h"
#include "checker/QbChecker.h"
#include "document/QuibelDoc.h"
#include "model/QbURL.h"
#include "platform/text/QtText.h"
#include "platform/threads/WinThread.h"
#include "support/DialogScript.h"
#include "support/FakeCheckWorker.h"
#include "ui/CheckResultDlg.h"
#include "ui/ProgressBar.h"

#include "ShellFixture.h"
#include "ui/FakeEditor.h"

#include <QLabel>
#include <QProgressBar>

#include <atomic>
#include <string>

namespace {

// Every check finds the page updated an hour after the node's update time;
// while `block` is set a check waits for the run's stop.
std::atomic<bool> g_block {false};

class CInstantWorker : public CFakeCheckWorker<CQbObject>
{
public:
    CCheckerThread* Clone() override
    {
        auto* clone = new CInstantWorker;
        ShareRunWith(*clone);
        return clone;
    }
    using CCheckerThread<CQbObject>::Check;
    CCheckResult Check(CQbObject* item) override
    {
        if (g_block && m_stopEvent)
            WaitForSingleObject(*m_stopEvent, 30000);
        CCheckResult result;
        result.resultCode = RESULT_OK;
        result.time = item->GetUpdateTime() + 3600;
        result.headers = "HTTP/1.1 200 OK\r\n";
        return result;
    }
    BOOL IsActive() override { return FALSE; }
    void Abort() override { }
};

// Registered between the document and the user interface's listener: sees
// the bar just before the listener removes it.
class CBarProbe : public CQbCheckerListener
{
public:
    explicit CBarProbe(CUICheckerListener& ui)
        : m_ui(ui)
    {
    }
    void OnRunStarted(const CQbObjectVector&) override { }
    void OnItemStarted(CQbObject*) override { }
    void OnItemProgress(CQbObject*, std::int32_t) override { }
    void OnItemFinished(CQbObject*, const CCheckResult&) override { }
    void OnRunEnded(const CQbObjectVector&, BOOL) override
    {
        QProgressBar* bar = m_ui.GetProgressBar() ? m_ui.GetProgressBar()->GetControl() : nullptr;
        barAtEnd = bar ? bar->value() : -1;
        barMaximum = bar ? bar->maximum() : -1;
    }

    int barAtEnd = -2;
    int barMaximum = -2;

private:
    CUICheckerListener& m_ui;
};

class UICheckerListenerTest : public testshell::ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        g_block = false;
        ASSERT_TRUE(doc.OnNewDocument());
        for (const char* url :
            {"http://example.com/a", "http://user:secret@example.com/b", "http://example.com/c"}) {
            auto* node = new CQbURL("p", url);
            node->SetUpdateTime(1704070800);
            doc.GetRoot()->InsertChild(node, nullptr);
            nodes.push_back(node);
        }
        doc.InsertObjects(nodes);
        ui.SetEditor(&editor);
        checker = std::make_unique<CQbChecker>();
    }

    void TearDown() override
    {
        checker.reset();
        ShellTest::TearDown();
    }

    // `before` and `after` are registered around the listener under test.
    void Start(const CQbObjectVector& items, std::int32_t kind,
        CQbCheckerListener* before = nullptr, CQbCheckerListener* after = nullptr)
    {
        checker->RemoveAllListeners();
        for (CQbCheckerListener* listener : {static_cast<CQbCheckerListener*>(&doc), before,
                 static_cast<CQbCheckerListener*>(&ui), after}) {
            if (!listener)
                continue;
            listener->SetRunType(kind);
            checker->AddListener(listener);
        }
        auto* config = new CCheckerConfig;
        config->threadCount = 2;
        ASSERT_TRUE(checker->Start(items, new CInstantWorker, config));
    }

    bool WaitForRunEnd()
    {
        return testenv::PumpUntil([this] { return !checker->IsRunning(); });
    }

    CQuibelDoc doc;
    CFakeEditor editor {&doc};
    CUICheckerListener ui;
    std::unique_ptr<CQbChecker> checker;
    CQbObjectVector nodes;
};

TEST_F(UICheckerListenerTest, ACheckRunLogsAndOpensTheResultAfterTheDriver)
{
    CDialogScript script;
    CBarProbe probe(ui);
    CBarProbe later(ui);
    bool opened = false;
    script.Answer([&](CDialog& dialog) {
        opened = true;
        // The driver is done: every listener has heard of the end and the
        // bar is gone.
        EXPECT_NE(later.barAtEnd, -2);
        EXPECT_EQ(ui.GetProgressBar(), nullptr);
        EXPECT_FALSE(checker->IsRunning());
        for (CQbObject* node : nodes)
            EXPECT_EQ(node->GetState(), 1);
        EXPECT_EQ(FromQString(qobject_cast<QLabel*>(dialog.GetDlgItem(IDC_RESULT_UPDATED))->text())
                      .GetString(),
            std::string("3 個"));
        return IDOK;
    });
    Start(nodes, RUN_CHECK, &probe, &later);
    ASSERT_TRUE(WaitForRunEnd());
    ASSERT_TRUE(testenv::PumpUntil([&] { return opened; }));
    EXPECT_EQ(probe.barAtEnd, 3);
    EXPECT_EQ(probe.barMaximum, 3);
    EXPECT_EQ(ui.GetProgressBar(), nullptr);
    const std::vector<std::string> lines = LogTexts();
    ASSERT_GE(lines.size(), 5u);
    const std::size_t first = lines.size() - 5;
    EXPECT_EQ(lines[first], "チェックを開始しました。");
    for (std::size_t i = first + 1; i < first + 4; ++i) {
        EXPECT_NE(lines[i].find("のチェックが終了。"), std::string::npos) << lines[i];
        EXPECT_EQ(lines[i].find("secret"), std::string::npos) << lines[i];
    }
    EXPECT_EQ(lines[first + 4], "チェックが終了しました。");
    EXPECT_EQ(ui.finishedChecks.size(), 3u);
}

TEST_F(UICheckerListenerTest, ARunStartedFromTheResultDialogCompletesAndReports)
{
    CDialogScript script;
    int dialogs = 0;
    script.Answer([&](CDialog&) {
        ++dialogs;
        nodes[0]->SetUpdateTime(1704070800);
        Start({nodes[0]}, RUN_CHECK);
        return IDOK;
    });
    script.Answer([&](CDialog& dialog) {
        ++dialogs;
        EXPECT_EQ(FromQString(qobject_cast<QLabel*>(dialog.GetDlgItem(IDC_RESULT_TARGETS))->text())
                      .GetString(),
            std::string("1 個"));
        return IDOK;
    });
    Start(nodes, RUN_CHECK);
    ASSERT_TRUE(testenv::PumpUntil([&] { return dialogs == 2 && !checker->IsRunning(); }));
    EXPECT_EQ(nodes[0]->GetState(), 1);
    EXPECT_EQ(script.Shown().size(), 2u);
}

TEST_F(UICheckerListenerTest, OnlyALinkCheckOpensTheDialog)
{
    CDialogScript script;
    Start(nodes, RUN_FETCH_TITLE);
    ASSERT_TRUE(WaitForRunEnd());
    // The result dialog would have been queued by the run's end.
    ASSERT_TRUE(testenv::PumpPosted());
    EXPECT_TRUE(script.Shown().empty());

    // A run ended by the driver's destruction is aborted: no dialog.
    g_block = true;
    Start(nodes, RUN_CHECK);
    checker.reset();
    g_block = false;
    ASSERT_TRUE(testenv::PumpPosted());
    EXPECT_TRUE(script.Shown().empty());
    EXPECT_EQ(ui.GetProgressBar(), nullptr);
}

TEST_F(UICheckerListenerTest, AHeaderFetchOfOneNodeShowsItsHeaders)
{
    Start({nodes[1]}, RUN_VIEW_HEADERS);
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(editor.shown, (CQbObjectVector {nodes[1]}));
    EXPECT_EQ(editor.fetched, "HTTP/1.1 200 OK\r\n");
    Start({nodes[0], nodes[2]}, RUN_VIEW_BODY);
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(editor.shown.size(), 1u);
}

TEST_F(UICheckerListenerTest, StatusAndLogTextsKeepTheUserButNeverThePassword)
{
    ui.OnItemStarted(nodes[1]);
    EXPECT_EQ(Text(m_frame->m_statusBar.GetPaneText(0)),
        "「p」 http://user:****@example.com/bのチェックを開始");
    ui.OnItemProgress(nodes[1], 2048);
    EXPECT_EQ(Text(m_frame->m_statusBar.GetPaneText(0)),
        "「p」 http://user:****@example.com/b 2048バイト読み込み");
    CCheckResult result;
    ui.OnItemFinished(nodes[1], result);
    ASSERT_FALSE(LogTexts().empty());
    EXPECT_EQ(LogTexts().back(), "「p」 http://user:****@example.com/bのチェックが終了。");
}

} // namespace
