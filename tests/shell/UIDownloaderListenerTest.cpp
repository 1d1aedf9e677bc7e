// The user interface's page-save listener on real page-save runs against a
// loopback server: log and status lines, the status-bar bar that follows the
// growing queue, the nodes' saving state, "PATH" set from the saved start
// pages only, the node selected after a save of one node, and every job
// deleted at the end (the leak checker sees any job left).
#include "shell/UIDownloaderListener.h"
#include "checker/Downloader.h"
#include "document/QuibelDoc.h"
#include "model/QbURL.h"
#include "platform/text/QtText.h"
#include "support/HttpTestServer.h"
#include "support/PageSaveRun.h"
#include "support/RecordingWindow.h"
#include "support/TestEnvironment.h"
#include "ui/ProgressBar.h"

#include "ShellFixture.h"

#include <QProgressBar>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

using testnet::HttpResponse;
using testnet::HttpTestServer;

namespace {

HttpResponse Typed(const std::string& body, const std::string& type)
{
    return HttpResponse::Text(200, body).With("Content-Type", type);
}

// Registered before the listener under test: sees the nodes while a job is
// saved and the bar just before the listener removes it.
class CRunProbe : public CDownloaderListener
{
public:
    CRunProbe(CUIDownloaderListener& ui, const CQbObjectVector& nodes)
        : m_ui(ui)
        , m_nodes(nodes)
    {
    }
    void OnRunStarted(const std::vector<CWebPage*>&) override { }
    void OnItemStarted(CWebPage*) override
    {
        for (CQbObject* node : m_nodes)
            allSaving = allSaving && node->GetState() == STATE_DOWNLOADING;
    }
    void OnItemProgress(CWebPage*, std::int32_t) override { }
    void OnItemFinished(CWebPage*, const CCheckResult& result) override
    {
        QProgressBar* bar = m_ui.GetProgressBar() ? m_ui.GetProgressBar()->GetControl() : nullptr;
        // This probe hears of a job before the listener: the bar still has
        // the earlier range, which must never be overrun.
        overrun = overrun || !bar || bar->value() > bar->maximum();
        lastItemCount = result.itemCount;
    }
    void OnRunEnded(const std::vector<CWebPage*>& jobs, BOOL) override
    {
        QProgressBar* bar = m_ui.GetProgressBar() ? m_ui.GetProgressBar()->GetControl() : nullptr;
        barAtEnd = bar ? bar->value() : -1;
        barMaximum = bar ? bar->maximum() : -1;
        jobCount = jobs.size();
        ended = true;
    }

    bool allSaving = true;
    bool overrun = false;
    std::int32_t lastItemCount = 0;
    int barAtEnd = -2;
    int barMaximum = -2;
    std::size_t jobCount = 0;
    bool ended = false;

private:
    CUIDownloaderListener& m_ui;
    CQbObjectVector m_nodes;
};

class UIDownloaderListenerTest : public testshell::ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(doc.OnNewDocument());
        folder = testenv::MakeTempFolder("saved") + "/";
        site = "127.0.0.1_" + std::to_string(server.Port());
        ui.SetDocument(&doc);
        ui.SetDocumentWindow(window.GetSafeHwnd());
    }

    CQbObject* AddNode(const std::string& url)
    {
        auto* node = new CQbURL("p", url.c_str());
        doc.GetRoot()->InsertChild(node, nullptr);
        doc.InsertObjects({node});
        return node;
    }

    // One level-0 run over the jobs, each saving its node; false when it
    // did not start or end in time.
    bool Save(const CQbObjectVector& nodes, const std::vector<CWebPage*>& jobs, CRunProbe& probe)
    {
        ui.SetSavedNodes(nodes);
        std::unique_ptr<CDownloaderConfig> config = testenv::MakePageSaveConfig(folder);
        config->SetLevel(0);
        config->threadCount = 2;
        return testenv::RunPageSave(
            downloader, jobs, std::move(config), {&probe, &ui}, [&] { return probe.ended; });
    }

    static std::string Path(CQbObject* node)
    {
        return node->GetPropertyString("PATH", "").GetString();
    }

    HttpTestServer server;
    std::string folder;
    std::string site;
    CQuibelDoc doc;
    testenv::CRecordingWindow window;
    CUIDownloaderListener ui;
    CDownloader downloader;
};

TEST_F(UIDownloaderListenerTest, ASaveOfOneNodeRecordsItsFileAndSelectsTheNode)
{
    server.Route("/dir/style.css", Typed("p { color: red }", "text/css"));
    // The node's fragment is no part of the page it names.
    CQbObject* node = AddNode(server.Url("/dir/page.html#top"));
    const std::string html = "<html><link rel=\"stylesheet\" href=\"style.css\"></html>";
    CRunProbe probe(ui, {node});
    ASSERT_TRUE(Save({node},
        {new CWebPage(
            server.Url("/dir/page.html").c_str(), std::vector<BYTE>(html.begin(), html.end()))},
        probe));

    // A captured page's name carries the time it was saved.
    EXPECT_EQ(Path(node).rfind(site + "/dir/page.html", 0), 0u) << Path(node);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + Path(node)));
    EXPECT_TRUE(std::filesystem::exists(folder + site + "/dir/style.css"));
    EXPECT_TRUE(probe.allSaving);
    EXPECT_EQ(node->GetState(), STATE_NORMAL);
    EXPECT_TRUE(doc.IsModified());

    // The page and its style sheet: the bar grew with the queue.
    EXPECT_EQ(probe.jobCount, 2u);
    EXPECT_FALSE(probe.overrun);
    EXPECT_EQ(probe.barMaximum, 2);
    EXPECT_EQ(probe.barAtEnd, 2);
    EXPECT_EQ(ui.GetProgressBar(), nullptr);

    const std::vector<std::string> lines = LogTexts();
    ASSERT_GE(lines.size(), 4u);
    const std::size_t first = lines.size() - 4;
    EXPECT_EQ(lines[first], "ダウンロードを開始しました。");
    const std::set<std::string> items = {lines[first + 1], lines[first + 2]};
    EXPECT_EQ(items,
        (std::set<std::string> {server.Url("/dir/page.html") + "のダウンロードが終了。",
            server.Url("/dir/style.css") + "のダウンロードが終了。"}));
    EXPECT_EQ(lines[first + 3], "ダウンロードが終了しました。");

    ASSERT_EQ(window.Count(WM_SELECTOBJECT), 1u);
    EXPECT_EQ(window.Messages(WM_SELECTOBJECT).front().wParam, reinterpret_cast<WPARAM>(node));
    EXPECT_EQ(window.Count(WM_CANCELMODE), 1u);
}

TEST_F(UIDownloaderListenerTest, APageThatWasNotSavedKeepsItsEarlierCopy)
{
    server.Route("/gone.html", HttpResponse::Text(404, "<html>not found</html>"));
    CQbObject* gone = AddNode(server.Url("/gone.html"));
    gone->SetPropertyString("PATH", "old/gone.html", "");
    CQbObject* captured = AddNode("http://example.com/a.html");
    const std::string html = "<html>a</html>";
    CRunProbe probe(ui, {gone, captured});
    ASSERT_TRUE(Save({gone, captured},
        {new CWebPage(server.Url("/gone.html").c_str(), {}),
            new CWebPage("http://example.com/a.html", std::vector<BYTE>(html.begin(), html.end()))},
        probe));

    EXPECT_EQ(Path(gone), "old/gone.html");
    EXPECT_EQ(Path(captured).rfind("example.com/a.html", 0), 0u) << Path(captured);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + Path(captured)));
    EXPECT_TRUE(probe.allSaving);
    EXPECT_EQ(gone->GetState(), STATE_NORMAL);
    EXPECT_EQ(captured->GetState(), STATE_NORMAL);
    // Two nodes: none is selected.
    EXPECT_EQ(window.Count(WM_SELECTOBJECT), 0u);
}

// Told directly: which jobs may name a node's saved copy.
TEST_F(UIDownloaderListenerTest, OnlyASavedStartPageOfANodeInTheDocumentSetsItsPath)
{
    CQbObject* start = AddNode("http://example.com/start.html");
    CQbObject* linked = AddNode("http://example.com/linked.html");
    CQbObject* removed = AddNode("http://example.com/removed.html");
    ui.SetSavedNodes({start, linked, removed});
    auto* startJob = new CWebPage("http://example.com/start.html", {});
    auto* removedJob = new CWebPage("http://example.com/removed.html", {});
    ui.OnRunStarted({startJob, removedJob});
    EXPECT_EQ(removed->GetState(), STATE_DOWNLOADING);

    CCheckResult saved;
    saved.resultCode = RESULT_OK;
    saved.itemCount = 3;
    // A page found by a start page, saved under the name of a node's URL.
    auto* linkedJob = new CWebPage("http://example.com/linked.html", {});
    linkedJob->localName = "example.com/linked.html";
    linkedJob->level = 1;
    ui.OnItemFinished(linkedJob, saved);
    EXPECT_EQ(Path(linked), "");

    // A start page whose file could not be written keeps no name.
    CCheckResult failed;
    failed.resultCode = RESULT_ERRORSAVE;
    failed.itemCount = 3;
    ui.OnItemFinished(startJob, failed);
    EXPECT_EQ(Path(start), "");
    startJob->localName = "example.com/start.html";
    ui.OnItemFinished(startJob, saved);
    EXPECT_EQ(Path(start), "example.com/start.html");

    // A node deleted while its page is saved is left alone.
    doc.Remove({removed});
    removedJob->localName = "example.com/removed.html";
    ui.OnItemFinished(removedJob, saved);
    EXPECT_EQ(Path(removed), "");
    ui.OnRunEnded({startJob, removedJob, linkedJob}, FALSE);
    EXPECT_EQ(start->GetState(), STATE_NORMAL);
    EXPECT_EQ(ui.GetProgressBar(), nullptr);
}

} // namespace
