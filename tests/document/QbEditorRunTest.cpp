/*
 * Tests how editors start, watch and stop link-check runs on the checker the main window's
 * services share. A run started by one editor makes every editor on those services busy. Until the
 * run's end is handled, deletes, new runs and state changes are blocked. A run stops when its
 * window closes or when Stop is used in any window, and workers that will not stop are offered
 * termination. Further tests cover which nodes each run kind takes, the settings each kind forces,
 * and how fetched headers and bodies reach the page-source dialog.
 */
#include "checker/CheckerConfig.h"
#include "checker/PageText.h"
#include "document/PageSourceViewer.h"
#include "model/QbLink.h"
#include "platform/threads/WinSync.h"

#include "EditorFixture.h"
#include "support/EventPump.h"
#include "support/FakeCheckWorker.h"
#include "support/MessageBoxScript.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// What a run told one listener, in order.
class CRunRecorder : public CQbCheckerListener
{
public:
    void OnRunStarted(const CQbObjectVector& items) override
    {
        calls.push_back(Describe("started", items));
    }
    void OnItemStarted(CQbObject*) override { }
    void OnItemProgress(CQbObject*, std::int32_t) override { }
    void OnItemFinished(CQbObject* item, const CCheckResult&) override
    {
        calls.push_back(Describe("finished", {item}));
    }
    void OnRunEnded(const CQbObjectVector& items, BOOL aborted) override
    {
        // The aborted flag tells a stopped run from one that ended.
        calls.push_back(Describe(aborted ? "aborted" : "ended", items));
    }

    Strings calls;
};

// The editor of a window over the main window's link-check driver, with a
// second window's editor on the same services; a1 and a2 are local pages,
// which a check reads at once.
class EditorRunTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // A small page is written to a temporary file so that checks of a1 and a2 read it locally.
        const char* folder = std::getenv("TMPDIR");
        const std::string path = std::string(folder ? folder : "/tmp") + "/page.html";
        std::ofstream(path) << "<html><title>page</title></html>";
        a1->SetURL(("file://" + path).c_str());
        a2->SetURL(("file://" + path).c_str());
        // Both editors use these services, so they share the checker and the record of which
        // editor owns the run.
        services.checker = &checker;
        editor->SetCheckListener(&windowListener);
        other = std::make_unique<CQbEditor>(&otherTree, &otherList, &otherSelector);
        other->SetServices(&services);
        // The second window's tree is active on A with a1 selected.
        otherTree.focused = A;
        otherTree.selection = {a1};
        otherSelector.active = &otherTree;
    }

    void TearDown() override
    {
        other.reset();
        EditorTest::TearDown();
    }

    bool WaitForEnd()
    {
        // Pumps events until the run's end has been handled and the editor stops being busy.
        return testenv::PumpUntil([this] { return !editor->IsBusy(); });
    }

public:
    CRunRecorder windowListener;
    CRunRecorder extra;
    CQbChecker checker;
    CFakeView otherTree {&doc};
    CFakeView otherList {&doc};
    CFakeSelector otherSelector;
    std::unique_ptr<CQbEditor> other;
};

TEST_F(EditorRunTest, ARunBlocksDeletesAndRunsInEveryWindowUntilItsEndIsHandled)
{
    SelectInList({a1});
    ASSERT_TRUE(editor->CanStartCheck(RUN_CHECK, 0));
    ASSERT_TRUE(editor->StartCheck(RUN_CHECK, 0, {}, {&extra}));
    // The starting editor is recorded as the owner of the run.
    EXPECT_EQ(services.checkRunOwner, editor.get());
    for (CQbEditor* window : {editor.get(), other.get()}) {
        EXPECT_TRUE(window->IsBusy());
        EXPECT_TRUE(window->CanStop());
        EXPECT_FALSE(window->CanDelete());
        EXPECT_FALSE(window->CanStartCheck(RUN_CHECK, 0));
        // Every editor on the shared services is blocked, not only the one that started the run.
        EXPECT_FALSE(window->CanChangeState(ChangeStateOptions()));
    }
    // A second run cannot start while one is going.
    EXPECT_FALSE(editor->StartCheck(RUN_FETCH_TITLE, 0, {}, {}));

    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(extra.calls, Strings({"started(a1,)", "finished(a1,)", "ended(a1,)"}));
    EXPECT_EQ(windowListener.calls, extra.calls);
    EXPECT_EQ(a1->GetCheckCode(), 200) << "the document applied the result";
    EXPECT_TRUE(editor->CanDelete());
    // Handling the end clears the owner and allows deletes again.
    EXPECT_EQ(services.checkRunOwner, nullptr);
}

TEST_F(EditorRunTest, ListenersAreTheDocumentTheWindowAndTheExtraOnesWithTheRunKind)
{
    extra.SetRunType(RUN_CHECK);
    SelectInList({a1});
    ASSERT_TRUE(editor->StartCheck(RUN_VIEW_HEADERS, 0, {}, {&extra}));
    const std::vector<CCheckerListener<CQbObject>*> expected {
        static_cast<CQbCheckerListener*>(&doc), &windowListener, &extra};
    EXPECT_EQ(checker.GetListeners(), expected);
    EXPECT_EQ(doc.runKind, RUN_VIEW_HEADERS);
    EXPECT_EQ(windowListener.runKind, RUN_VIEW_HEADERS);
    // Every listener takes the run's kind, replacing the extra's earlier RUN_CHECK.
    EXPECT_EQ(extra.runKind, RUN_VIEW_HEADERS);
    ASSERT_TRUE(WaitForEnd());
}

TEST_F(EditorRunTest, ClosingTheWindowStopsItsRunWithoutResults)
{
    SelectInList({a1, a2});
    ASSERT_TRUE(editor->StartCheck(RUN_CHECK, 0, {}, {&extra}));
    // Destroying the owning editor stops the run at once, and the extra listener's last call is an
    // aborted end naming both items.
    editor.reset();
    EXPECT_FALSE(checker.IsRunning());
    ASSERT_FALSE(extra.calls.empty());
    EXPECT_EQ(extra.calls.back(), "aborted(a1,a2,)");
    EXPECT_EQ(services.checkRunOwner, nullptr);

    // Another window's run is not this window's to stop.
    ASSERT_TRUE(other->StartCheck(RUN_CHECK, 0, {}, {}));
    // Another editor joining the same services leaves other as the owner; its destructor runs only
    // at the end of the test, after the run has ended.
    CQbEditor closing(&tree, &list, &selector);
    closing.SetServices(&services);
    EXPECT_EQ(services.checkRunOwner, other.get());
    EXPECT_TRUE(other->IsBusy());
    ASSERT_TRUE(testenv::PumpUntil([this] { return !other->IsBusy(); }));
}

TEST_F(EditorRunTest, StopInAnyWindowStopsTheRunOfAnother)
{
    CMessageBoxScript boxes;
    SelectInList({a1});
    ASSERT_TRUE(editor->StartCheck(RUN_CHECK, 0, {}, {&extra}));
    // A stop from the other window ends the run before returning: the listener sees a normal end
    // and no box is shown.
    other->Stop();
    EXPECT_FALSE(editor->IsBusy());
    EXPECT_EQ(extra.calls.back(), "ended(a1,)");
    EXPECT_EQ(boxes.Count(), 0u);
}

// A worker that ignores every request to stop; only termination ends it.
class CStubbornWorker : public CFakeCheckWorker<CQbObject>
{
public:
    CCheckerThread* Clone() override
    {
        auto* clone = new CStubbornWorker;
        // Each clone shares the run of the worker it was made from.
        ShareRunWith(*clone);
        return clone;
    }
    using CCheckerThread<CQbObject>::Check;
    CCheckResult Check(CQbObject*) override
    {
        begun = true;
        // Sleeps a minute, far beyond the 100 ms stop timeout the fixture sets.
        Sleep(60000);
        return CCheckResult();
    }
    // Reporting active and ignoring Abort leaves termination as the only way to end it.
    BOOL IsActive() override { return TRUE; }
    void Abort() override { }

    std::atomic<bool> begun {false};
};

// The window's run, on a worker that will not stop within a short wait.
class EditorStubbornRunTest : public EditorRunTest
{
protected:
    void SetUp() override
    {
        EditorRunTest::SetUp();
        checker.AddListener(&extra);
        auto* config = new CCheckerConfig;
        // A 100 ms stop timeout makes Stop give up quickly and ask whether to terminate.
        config->stopTimeout = 100;
        ASSERT_TRUE(checker.Start({a1}, worker, config));
        // Set by hand because the run was started on the checker directly, not through the editor.
        services.checkRunOwner = editor.get();
        // Waits until the worker is inside Check, so a stop meets a busy worker.
        ASSERT_TRUE(testenv::PumpUntil([this] { return worker->begun.load(); }));
    }

    CStubbornWorker* worker = new CStubbornWorker;
};

TEST_F(EditorStubbornRunTest, StopOffersToEndTheWorkersByForce)
{
    CMessageBoxScript boxes;
    // A no answer leaves the run going; the yes answer that follows terminates it.
    boxes.Answer(IDNO);
    other->Stop();
    EXPECT_TRUE(editor->IsBusy());
    boxes.Answer(IDYES);
    other->Stop();
    EXPECT_FALSE(editor->IsBusy());
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(Text(boxes.Shown()[0].text),
        "スレッドの終了に失敗しました。\nスレッドを強制終了しますか？");
    // The low four bits of the box type hold its button set.
    EXPECT_EQ(boxes.Shown()[0].type & 0xF, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(extra.calls, Strings({"started(a1,)"})) << "a terminated run tells nothing";
}

TEST_F(EditorStubbornRunTest, ClosingTheWindowEndsItsStubbornRunByForce)
{
    // Closing the owning window terminates the stubborn run, and the listeners are told nothing
    // after the start.
    editor.reset();
    EXPECT_FALSE(checker.IsRunning());
    EXPECT_EQ(services.checkRunOwner, nullptr);
    EXPECT_EQ(extra.calls, Strings({"started(a1,)"}));
}

TEST_F(EditorRunTest, RunObjectsFollowTheKindAndStandForTheirFavoritesOnce)
{
    auto* alias = new CQbLink();
    alias->SetOriginal(a3);
    CQbObjectVector inserted {alias};
    doc.Insert(inserted, CObjectSelection(A, nullptr), FALSE);
    Focus(root);
    tree.selection = {A};
    // With A selected, only the value 1 in the second argument yields A's pages; the alias to a3
    // adds nothing beyond a3 itself.
    EXPECT_EQ(Names(editor->GetRunObjects(RUN_CHECK, 0, {})), Strings()) << "A has no address";
    EXPECT_EQ(Names(editor->GetRunObjects(RUN_CHECK, 1, {})), Strings({"a1", "a2", "a3"}));
    EXPECT_EQ(Names(editor->GetRunObjects(RUN_FETCH_TITLE, 2, {})), Strings());

    SelectInList({alias, a3, a2});
    // The alias stands for a3, which is then not repeated, and the order follows the selection.
    EXPECT_EQ(Names(editor->GetRunObjects(RUN_FETCH_COMMENT, 0, {})), Strings({"a3", "a2"}));
    EXPECT_EQ(Names(editor->GetRunObjects(RUN_VIEW_BODY, 0, {})), Strings({"a3"}))
        << "the current node alone";
    // The wizard's test takes the nodes passed in, while an unknown kind takes none.
    EXPECT_EQ(Names(editor->GetRunObjects(RUN_WIZARD_TEST, 0, {u})), Strings({"u"}));
    EXPECT_EQ(Names(editor->GetRunObjects(6, 0, {u})), Strings());
}

TEST_F(EditorRunTest, RunSettingsForceTheRequestOfTheKind)
{
    struct Case
    {
        std::int32_t kind;
        std::int32_t method;
        BOOL plainFetch;
        // Only the wizard's test keeps a page's body, to try its templates
        // on; the body view shows the text its worker made of it.
        BOOL keepBodies;
    };
    // Every kind but the check and unknown kinds ignores per-item settings; fetches and body views
    // force GET, the header view forces HEAD, and the check, the wizard and unknown kinds force no
    // method.
    const Case cases[] = {{RUN_CHECK, 0, FALSE, FALSE},
        {RUN_FETCH_COMMENT, REQUEST_GET, TRUE, FALSE}, {RUN_FETCH_TITLE, REQUEST_GET, TRUE, FALSE},
        {RUN_WIZARD_TEST, 0, TRUE, TRUE}, {RUN_VIEW_HEADERS, REQUEST_HEAD, TRUE, FALSE},
        {RUN_VIEW_BODY, REQUEST_GET, TRUE, FALSE}, {6, 0, FALSE, FALSE}, {-1, 0, FALSE, FALSE}};
    for (const Case& c : cases) {
        std::unique_ptr<CCheckerConfig> config(CQbEditor::CreateCheckerConfig(c.kind));
        EXPECT_EQ(config->forcedMethod, c.method) << c.kind;
        EXPECT_EQ(config->ignoreItemSettings, c.plainFetch) << c.kind;
        EXPECT_EQ(config->keepBodies, c.keepBodies) << c.kind;
        // The remaining settings are the same for every kind.
        EXPECT_EQ(config->messageTimeout.load(), 1000u);
        EXPECT_EQ(config->threadCount, 5);
        EXPECT_EQ(config->stopTimeout, 300000u);
        EXPECT_FALSE(config->IsKeepAlive());
        EXPECT_EQ(config->pause.load(), 10u);
    }
}

// The page-source dialog's texts, in place of the dialog.
class CSourceRecorder
{
public:
    CSourceRecorder()
    {
        // Installs a shower that records the caption and text instead of opening a dialog, and
        // keeps the earlier shower for the destructor to put back.
        previous
            = SetPageSourceShower([this](CSrcDlg*, const CString& caption, const CString& text) {
                  shown.push_back(Text(caption) + "|" + Text(text));
                  return TRUE;
              });
    }
    ~CSourceRecorder() { SetPageSourceShower(previous); }

    Strings shown;

private:
    PageSourceShower previous;
};

// The body shown is the text the run's worker made of it: the window's
// thread converts nothing of a page that may be megabytes long.
TEST_F(EditorRunTest, FetchedHeadersAndBodyGoToThePageSourceDialog)
{
    CCheckResult result;
    result.headers = "HTTP/1.1 200 OK\r\n";
    // "日本語です" and a line break, twice, in EUC-JP.
    const std::string euc = "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xC7\xA4\xB9\n"
                            "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xC7\xA4\xB9\n";
    result.body.assign(euc.begin(), euc.end());
    std::unique_ptr<CCheckerConfig> config(CQbEditor::CreateCheckerConfig(RUN_VIEW_BODY));
    // pageText is built here with the body view's settings, as the run's worker would build it.
    result.pageText = PageTextOfResult(result, config->pageText);
    a2->SetCheckURL("http://example.com/check");

    // Without a source dialog in the services nothing is shown.
    EXPECT_FALSE(editor->ShowHeaders(a2, result)) << "no dialog";
    int dialogStandIn = 0;
    services.sourceDialog = reinterpret_cast<CSrcDlg*>(&dialogStandIn);
    // With a dialog but no recorder installed yet, showing still fails.
    EXPECT_FALSE(editor->ShowHeaders(a2, result)) << "no way to show it";
    CSourceRecorder source;
    // a2's headers are captioned with its check address.
    EXPECT_TRUE(editor->ShowHeaders(a2, result));
    EXPECT_TRUE(editor->ShowBody(a1, result));
    // The body is shown as pageText, with each line break turned into CR LF.
    EXPECT_EQ(source.shown,
        Strings({"http://example.com/check|HTTP/1.1 200 OK\r\n",
            Text(a1->GetURL()) + "|日本語です\r\n日本語です\r\n"}));
    result.body.clear();
    // With the raw body cleared the same text appears, since only pageText is shown.
    EXPECT_TRUE(editor->ShowBody(a1, result));
    EXPECT_EQ(source.shown.back(), Text(a1->GetURL()) + "|日本語です\r\n日本語です\r\n");
    // Reset so the services hold no pointer to the local int after the test.
    services.sourceDialog = nullptr;
}

} // namespace
