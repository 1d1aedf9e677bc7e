/*
 * Tests CQuibelDoc's edit verbs, browsing, drop conversion, state changes and check runs on a
 * small tree of probe nodes. For each edit the tests check the tree's shape, the one log line
 * written, the status text shown when the edit is refused, the history count, and that undo and
 * redo restore both shapes. Run tests call the run callbacks in a run's order: SetRunType,
 * OnRunStarted, OnItemStarted, OnItemProgress, OnItemFinished, OnRunEnded. The fixture records log
 * lines, status texts and listener calls, and restores the ConvertDrop setting on teardown.
 */
#include "document/QuibelDoc.h"
#include "document/ShellServices.h"
#include "foundation/ConfigSubject.h"
#include "model/ChangeStateOptions.h"
#include "model/LinkManager.h"
#include "model/NodeLists.h"
#include "model/ObjectSelection.h"
#include "model/OpenDocuments.h"
#include "model/QbLink.h"
#include "model/QbObjectColumnComparator.h"
#include "platform/time/WinTime.h"

#include "DocumentFixture.h"
#include "checker/LogRecorder.h"

#include <cstring>
#include <functional>
#include <memory>

namespace {

// The document with a small tree: root (A (a1, a2), B (b1 (x)), u), where u
// has the address of x; every status text and log line is recorded.
class QuibelDocTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // Saved because ConvertDropTest and its cases change the setting.
        savedConvertDrop = CQuibelConfig::Instance().ConvertDrop;
        // OnNewDocument creates the root the tree hangs from; the test stops here if it fails.
        ASSERT_TRUE(doc.OnNewDocument());
        root = Named(doc.GetRoot(), "root");
        A = AddChild(root, new CProbeFolder("A"));
        a1 = AddChild(A, new CProbeURL("a1"));
        a2 = AddChild(A, new CProbeURL("a2"));
        B = AddChild(root, new CProbeFolder("B"));
        b1 = AddChild(B, new CProbeFolder("b1"));
        x = AddChild(b1, new CProbeURL("x"));
        u = AddChild(root, new CProbeURL("u"));
        // Two nodes now hold x's address; ConvertDropTest expects x, not u, to be the one an
        // inserted favorite is linked to.
        u->SetURL(x->GetURL());
        // The nodes were attached directly, so they are registered with the document here, and the
        // history stays empty for the tests.
        doc.InsertObjects(*root->GetChildren());
        // The listener is added after building, so its calls start empty.
        doc.AddDocumentListener(&listener);
        // Cleared so each test can see that its edit sets the flag.
        doc.SetModifiedFlag(FALSE);
    }

    void TearDown() override
    {
        CQuibelConfig::Instance().ConvertDrop = savedConvertDrop;
        DocumentTest::TearDown();
    }

    Strings LogLines() const
    {
        Strings lines;
        for (const CString& line : log.Lines())
            lines.push_back(Text(line));
        return lines;
    }

    int HistoryCount() { return doc.GetCommandManager()->GetCount(); }

public:
    CLogRecorder log;
    CQuibelDoc doc;
    CRecordingListener listener;
    Strings status;
    CStatusRecorder statusRecorder {status};
    CQbObject* root = nullptr;
    CQbObject* A = nullptr;
    CQbObject* a1 = nullptr;
    CQbObject* a2 = nullptr;
    CQbObject* B = nullptr;
    CQbObject* b1 = nullptr;
    CQbObject* x = nullptr;
    CQbObject* u = nullptr;

private:
    int savedConvertDrop = 0;
};

// The Shape text of the fixture tree; undoing any edit must return to it.
constexpr const char* kStart = "root(A(a1,a2),B(b1(x)),u)";

// One edit verb. edit runs against the fixture, after is the expected Shape, and logLine is the
// only line the log should hold.
struct EditCase
{
    const char* name;
    std::function<void(QuibelDocTest&)> edit;
    std::string after;
    std::string logLine;
};

// Makes gtest print a case by its name rather than by its raw bytes, since the case holds a
// std::function.
void PrintTo(const EditCase& c, std::ostream* out)
{
    *out << c.name;
}

class DocumentEditTest : public QuibelDocTest, public testing::WithParamInterface<EditCase>
{
};

TEST_P(DocumentEditTest, RunsAsAnUndoableCommandAndLogsOneLine)
{
    const EditCase& c = GetParam();
    c.edit(*this);
    EXPECT_EQ(Shape(root), c.after);
    EXPECT_EQ(LogLines(), Strings {c.logLine});
    EXPECT_TRUE(status.empty());
    EXPECT_TRUE(doc.IsModified());

    // Undo must give back kStart and redo the edited shape, so each verb's command holds enough
    // state to reverse and replay itself.
    doc.GetCommandManager()->Undo();
    EXPECT_EQ(Shape(root), kStart);
    doc.GetCommandManager()->Redo();
    EXPECT_EQ(Shape(root), c.after);
}

INSTANTIATE_TEST_SUITE_P(Verbs, DocumentEditTest,
    testing::Values(EditCase {"RemoveOne", [](QuibelDocTest& t) { t.doc.Remove({t.a2}); },
                        "root(A(a1),B(b1(x)),u)", "「a2」を削除しました。"},
        EditCase {"RemoveThreeNamesTheFirstListed",
            [](QuibelDocTest& t) {
                // With three nodes, the line names the first listed, u, and gives the total.
                t.doc.Remove({t.u, t.A, t.B});
            },
            "root()", "「u」等合計3個のアイテムを削除しました。"},
        EditCase {"InsertBeforeTheFirstObjectOfThePlace",
            [](QuibelDocTest& t) {
                CQbObjectVector nodes {Named(new CQbURL("n"), "n")};
                // Selecting A with a2 inserts before a2, so n lands between a1 and a2.
                t.doc.Insert(nodes, CObjectSelection(t.A, t.a2), FALSE);
            },
            "root(A(a1,n,a2),B(b1(x)),u)", "「n」を追加しました。"},
        EditCase {"MoveWithinTheDocument",
            [](QuibelDocTest& t) {
                // The nodes go into b1 ahead of x and keep their listed order.
                t.doc.Move(&t.doc, {t.a1, t.a2}, CObjectSelection(t.b1, t.x));
            },
            "root(A(),B(b1(a1,a2,x)),u)", "「a1」等合計2個のアイテムを移動しました。"},
        EditCase {"ModifyRenames",
            [](QuibelDocTest& t) {
                // Modify is handed a shallow copy holding the new values; a1 takes the copy's
                // title.
                CQbObject* copy = t.a1->CloneShallow();
                copy->SetTitle("renamed");
                t.doc.Modify(t.a1, copy);
            },
            "root(A(renamed,a2),B(b1(x)),u)", "「renamed」を変更しました。"},
        EditCase {"SortNamesTheFolder",
            [](QuibelDocTest& t) { t.doc.Sort(t.A, CQbObjectColumnComparator(0, false)); },
            "root(A(a2,a1),B(b1(x)),u)", "「A」を整列しました。"}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST_F(QuibelDocTest, ARefusedEditShowsItsTextAndLeavesNoTrace)
{
    CQbObjectVector nodes {new CQbURL("n")};
    // u is a favorite, not a folder, so the insert into it is refused.
    doc.Insert(nodes, CObjectSelection(u, nullptr), FALSE);
    EXPECT_EQ(status, Strings {"追加がキャンセルされました"});
    EXPECT_TRUE(LogLines().empty());
    EXPECT_EQ(HistoryCount(), 0);
    EXPECT_EQ(Shape(root), kStart);
    // The refused nodes are still the caller's.
    EXPECT_EQ(nodes.front()->GetParent(), nullptr);
    // Since the insert was refused, the test deletes the nodes itself.
    DeleteObjects(nodes);

    status.clear();
    // Moving a1 into itself is refused.
    doc.Move(&doc, {a1}, CObjectSelection(a1, nullptr));
    EXPECT_EQ(status, Strings {"移動がキャンセルされました"});
    EXPECT_TRUE(LogLines().empty());
    EXPECT_EQ(HistoryCount(), 0);

    // A second removal of the same entry is refused by the command
    // framework itself; the user reads the edit's words, not a class name.
    status.clear();
    doc.Remove({a2});
    // The first removal succeeds and logs; the second finds a2 already gone.
    doc.Remove({a2});
    EXPECT_EQ(status, Strings {"削除がキャンセルされました"});
    EXPECT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(HistoryCount(), 1);
}

TEST_F(QuibelDocTest, EmptyListsGiveEmptyMessages)
{
    // An empty list yields an empty message; one node yields its quoted title with the verb.
    EXPECT_EQ(MakeOperationMessage(CQbObjectVector(), "削除"), CString());
    EXPECT_EQ(MakeOperationMessage(a1, "閲覧"), CString("「a1」を閲覧しました。"));
}

TEST_F(QuibelDocTest, ModifyChangesTheOriginalOfAnAliasAndLeavesABrokenAliasAlone)
{
    CQbLink* alias = AddChild(root, new CQbLink("alias"));
    alias->SetOriginal(a1);
    CQbLink* broken = AddChild(root, new CQbLink("broken"));
    doc.InsertObjects({alias, broken});
    // SetLinked was never called; the alias was resolved when the document took it in.
    ASSERT_TRUE(alias->IsLinked());

    CQbObject* copy = alias->CloneShallow();
    copy->SetComment("through the alias");
    // The edit is applied to a1, and the log names a1 rather than the alias.
    doc.Modify(alias, copy);
    EXPECT_EQ(a1->GetComment(), CString("through the alias"));
    EXPECT_EQ(LogLines(), Strings {"「a1」を変更しました。"});

    // The copy is the document's either way; the sanitizer sees a leak.
    doc.Modify(broken, new CQbURL("ignored"));
    EXPECT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(HistoryCount(), 1);
    EXPECT_TRUE(status.empty());
    EXPECT_EQ(broken->GetTitle(), CString("broken"));
}

TEST_F(QuibelDocTest, AMoveFromAnotherDocumentCopiesInAndRemovesThere)
{
    CQuibelDoc other;
    ASSERT_TRUE(other.OnNewDocument());
    CQbObject* otherRoot = Named(other.GetRoot(), "other");
    CQbObject* o = AddChild(otherRoot, new CProbeURL("o"));
    other.InsertObjects({o});

    // The source document records its own removal, so each document gets one history entry.
    doc.Move(&other, {o}, CObjectSelection(A, nullptr));
    EXPECT_EQ(Shape(otherRoot), "other()");
    EXPECT_EQ(ChildTitles(A), (Strings {"a1", "a2", "o"}));
    EXPECT_EQ(LogLines(), Strings {"「o」を移動しました。"});
    EXPECT_EQ(other.GetCommandManager()->GetCount(), 1);

    // Undoing in doc also puts o back in the other document.
    doc.GetCommandManager()->Undo();
    EXPECT_EQ(ChildTitles(A), (Strings {"a1", "a2"}));
    EXPECT_EQ(Shape(otherRoot), "other(o)");

    // Refused: the copies go, the source keeps its node.
    doc.Move(&other, {o}, CObjectSelection(u, nullptr));
    EXPECT_EQ(status, Strings {"移動がキャンセルされました"});
    EXPECT_EQ(Shape(otherRoot), "other(o)");
    EXPECT_EQ(LogLines().size(), 1u);
}

TEST_F(QuibelDocTest, ABrowseIsLoggedOnlyWhenEveryNodeOpened)
{
    CShellOpenRecorder shell;
    // A fixed clock makes the visit time checkable.
    SetTimeForTesting(1700000000);
    a1->SetCheckURL("http://example.com/check");
    // a1 is opened through its check address, a2 through its plain address.
    doc.Browse({a1, a2}, TRUE);
    EXPECT_EQ(shell.opened, (Strings {"http://example.com/check", "http://example.com/a2"}));
    EXPECT_EQ(a1->GetVisitTime(), 1700000000);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(listener.calls, (Strings {"changed(a1,)", "changed(a2,)"}));
    EXPECT_EQ(LogLines(), Strings {"「a1」等合計2個のアイテムを閲覧しました。"});
    // Browsing changes the document but is not an undoable command.
    EXPECT_EQ(HistoryCount(), 0);

    // A folder has no address: the favorite is opened all the same, but the
    // browse as a whole failed.
    doc.SetModifiedFlag(FALSE);
    listener.calls.clear();
    // A has no address, yet a2 is still opened and its visit count rises to 2. The browse as a
    // whole is not logged, not marked modified and not reported to listeners.
    doc.Browse({A, a2}, FALSE);
    EXPECT_EQ(shell.opened.back(), "http://example.com/a2");
    EXPECT_EQ(a2->GetVisitCount(), 2);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(LogLines().size(), 1u);
    // Puts the real clock back for later tests.
    SetTimeForTesting(std::nullopt);
}

class ConvertDropTest : public QuibelDocTest
{
protected:
    void SetUp() override
    {
        QuibelDocTest::SetUp();
        // Only setting 1 converts, as the cases in OnlyExactAddressesOfParentlessNodesAreConverted
        // show.
        CQuibelConfig::Instance().ConvertDrop = 1;
    }

    // Inserts at the end of the root and answers what each listed node
    // became: its own name, or "alias of <original>".
    Strings InsertAndDescribe(CQbObjectVector nodes, BOOL convert = TRUE)
    {
        doc.Insert(nodes, CObjectSelection(root, nullptr), convert);
        Strings described;
        // Each listed node is followed by its descendants in depth-first order, which the folder
        // test's expected list relies on.
        for (const CQbObject* node : AppendWithDescendants(nodes)) {
            const CQbLink* alias = dynamic_cast<const CQbLink*>(node);
            described.push_back(alias ? "alias of " + NameOf(alias->GetOriginal()) : NameOf(node));
        }
        return described;
    }

    CQbObject* NewFavorite(const char* name, const char* url)
    {
        return Named(new CQbURL(name, url), name);
    }
};

TEST_F(ConvertDropTest, ANewFavoriteWithAKnownAddressBecomesAnAliasOfTheFirstHolder)
{
    CQbObjectVector nodes {NewFavorite("n", "http://example.com/x")};
    EXPECT_EQ(InsertAndDescribe(nodes), Strings {"alias of x"});
    // The inserted node is the root's last child, after u.
    CQbObject* alias = root->GetChildren()->back();
    EXPECT_TRUE(dynamic_cast<CQbLink*>(alias)->IsLinked());
    // Shown through its original, in the tree as in the log.
    EXPECT_EQ(alias->GetTitle(), CString("x"));
    EXPECT_EQ(LogLines(), Strings {"「x」を追加しました。"});
}

TEST_F(ConvertDropTest, TheCallerGetsTheInsertedNodes)
{
    CQbObjectVector nodes {
        NewFavorite("n", "http://example.com/a1"), NewFavorite("m", "http://m/")};
    // The caller's vector is rewritten in place: nodes[0] becomes the alias linked to a1, and the
    // unknown address stays as it was.
    doc.Insert(nodes, CObjectSelection(root, nullptr), TRUE);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->GetParent(), root);
    EXPECT_EQ(nodes[0]->GetTarget(), a1);
    EXPECT_EQ(NameOf(nodes[1]), "m");
}

TEST_F(ConvertDropTest, FavoritesInsideAnInsertedFolderAreReplacedInPlace)
{
    CQbObject* folder = Named(new CQbFolder("F"), "F");
    AddChild(folder, NewFavorite("f1", "http://f/1"));
    AddChild(folder, NewFavorite("f2", "http://example.com/a2"));
    AddChild(folder, Named(new CQbFolder("G"), "G"));
    AddChild(folder, NewFavorite("f3", "http://example.com/x"));
    // The folder keeps its four children in the same places; only favorites with known addresses
    // are swapped for aliases.
    EXPECT_EQ(InsertAndDescribe({folder}), (Strings {"F", "f1", "alias of a2", "G", "alias of x"}));
    EXPECT_EQ(folder->GetChildren()->size(), 4u);
}

TEST_F(ConvertDropTest, DroppedAliasesOfAReplacedFavoriteFollowItsOriginal)
{
    // Dropped data with aliases of its own favorite, beside it and inside a
    // folder; the favorite's address is x's.
    auto aliasOf = [](CQbObject* node, const char* name) {
        auto* alias = Named(new CQbLink(name), name);
        alias->SetOriginal(node);
        alias->SetLinked(true);
        return alias;
    };
    CQbObject* top = NewFavorite("n", "http://example.com/x");
    CQbLink* beside = aliasOf(top, "beside");
    CQbObject* folder = Named(new CQbFolder("F"), "F");
    CQbObject* inner = AddChild(folder, NewFavorite("f", "http://example.com/x"));
    CQbLink* within = AddChild(folder, aliasOf(inner, "within"));
    // Aliases that pointed at dropped favorites are redirected to x once those favorites are
    // replaced.
    EXPECT_EQ(InsertAndDescribe({top, beside, folder}),
        (Strings {"alias of x", "alias of x", "F", "alias of x", "alias of x"}));
    for (CQbLink* alias : {beside, within}) {
        SCOPED_TRACE(NameOf(alias));
        EXPECT_TRUE(alias->IsLinked());
        EXPECT_EQ(alias->GetOriginal(), x);
    }
}

TEST_F(ConvertDropTest, OnlyExactAddressesOfParentlessNodesAreConverted)
{
    struct
    {
        const char* name;
        int setting;
        BOOL convert;
        const char* url;
        std::string expected;
    } cases[] = {
        {"letter case differs", 1, TRUE, "HTTP://EXAMPLE.COM/x", "n"},
        {"trailing slash differs", 1, TRUE, "http://example.com/x/", "n"},
        {"empty address", 1, TRUE, "", "n"},
        {"setting 0", 0, TRUE, "http://example.com/x", "n"},
        {"setting 2", 2, TRUE, "http://example.com/x", "n"},
        {"no convert asked", 1, FALSE, "http://example.com/x", "n"},
        {"converted", 1, TRUE, "http://example.com/x", "alias of x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes the setting; TearDown restores it afterwards.
        CQuibelConfig::Instance().ConvertDrop = c.setting;
        EXPECT_EQ(InsertAndDescribe({NewFavorite("n", c.url)}, c.convert), Strings {c.expected});
    }
}

TEST_F(ConvertDropTest, NothingIsConvertedWhenAListedNodeHasAParent)
{
    CQbObject* fresh = NewFavorite("n", "http://example.com/x");
    CQbObjectVector nodes {fresh, a1};
    doc.Insert(nodes, CObjectSelection(root, nullptr), TRUE);
    // a1 already has a parent, so the whole insert is refused and the vector keeps the caller's
    // own node.
    EXPECT_EQ(nodes.front(), fresh);
    EXPECT_EQ(status, Strings {"追加がキャンセルされました"});
    delete fresh;
}

TEST_F(QuibelDocTest, StateChangesAndRefreshesTellTheListenersWithoutHistory)
{
    a1->SetState(STATE_ERROR);
    a1->SetCheckCode(404);
    a2->SetState(STATE_UPDATED);
    ChangeStateOptions options;
    options.resetCode = FALSE;
    // Each state goes back to normal, but resetCode set to FALSE keeps a1's 404 code.
    doc.ObjectsChanged({a1, a2}, options);
    EXPECT_EQ(a1->GetState(), STATE_NORMAL);
    EXPECT_EQ(a1->GetCheckCode(), 404);
    EXPECT_EQ(a2->GetState(), STATE_NORMAL);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(listener.calls, (Strings {"changed(a1,)", "changed(a2,)"}));

    doc.SetModifiedFlag(FALSE);
    listener.calls.clear();
    // A refresh reports the folder as updated and marks the document modified, again without
    // history or log.
    doc.NotifyRefresh(B);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(listener.calls, Strings {"updated(B,)"});
    EXPECT_EQ(HistoryCount(), 0);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(QuibelDocTest, ResetBusyStatesTouchesOnlyBusyNodes)
{
    CQbObjectVector nodes;
    for (std::int32_t state = STATE_NORMAL; state <= STATE_TIMEOUT; ++state) {
        // Each node is named by its state's digit, so the listener calls show which states were
        // reset.
        CQbObject* node = AddChild(B, new CProbeURL(CString(static_cast<char>('0' + state))));
        node->SetState(state);
        nodes.push_back(node);
    }
    listener.calls.clear();
    doc.ResetBusyStates(nodes);
    std::vector<std::int32_t> states;
    for (const CQbObject* node : nodes)
        states.push_back(node->GetState());
    // Only states 2 and 3 are reset to 0; the others are kept.
    EXPECT_EQ(states, (std::vector<std::int32_t> {0, 1, 0, 0, 4, 5}));
    EXPECT_EQ(listener.calls, (Strings {"changed(2,)", "changed(3,)"}));
}

// A fetched page with the text the run's worker took from it.
CCheckResult PageResult(const char* body, const char* pageText = "")
{
    // body is the raw page; pageText is the text a worker took from it, and by default there is
    // none. The fixed size of 1234 is what a run that records size should copy into the node.
    CCheckResult result;
    result.requestKind = REQUEST_GET;
    result.resultCode = RESULT_OK;
    result.httpStatus = 200;
    result.time = 1600000000;
    result.size = 1234;
    result.body.assign(body, body + std::strlen(body));
    result.pageText = pageText;
    return result;
}

struct RunCase
{
    // The run type set on the document before the item runs.
    std::int32_t kind;
    // The node after the item finished.
    std::int32_t state;
    const char* title;
    const char* comment;
    // The size the node should record; 0 means the result's size was not taken.
    std::int32_t checkSize;
    // Whether the change went into the history (and the log).
    bool undoable;
};

TEST_F(QuibelDocTest, AFinishedItemIsAppliedByTheRunKind)
{
    const char* page = "<html><head><title>ページの題名</title></head>"
                       "<body><p>本文です。</p></body></html>";
    const RunCase cases[] = {
        {RUN_CHECK, STATE_UPDATED, "a1", "", 1234, false},
        {RUN_FETCH_COMMENT, STATE_UPDATED, "a1", "本文です。", 1234, true},
        {RUN_FETCH_TITLE, STATE_UPDATED, "ページの題名", "", 1234, true},
        {RUN_WIZARD_TEST, STATE_NORMAL, "a1", "", 0, false},
        {RUN_VIEW_HEADERS, STATE_NORMAL, "a1", "", 0, false},
        {RUN_VIEW_BODY, STATE_NORMAL, "a1", "", 0, false},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.kind);
        // A fresh document per case keeps each case's history separate, while the shared log
        // recorder gathers both fetch lines.
        CQuibelDoc run;
        ASSERT_TRUE(run.OnNewDocument());
        CQbObject* node = AddChild(run.GetRoot(), new CQbURL("a1", "http://example.com/"));
        run.InsertObjects({node});
        run.SetModifiedFlag(FALSE);
        run.SetRunType(c.kind);

        run.OnRunStarted({node});
        // Starting a run marks the document modified.
        EXPECT_TRUE(run.IsModified());
        run.OnItemStarted(node);
        EXPECT_EQ(node->GetState(), STATE_CHECKING);
        run.OnItemProgress(node, 100);
        // The page text is only given to the fetch kinds; "ignored" shows other kinds never use
        // it.
        run.OnItemFinished(node,
            PageResult(page,
                c.kind == RUN_FETCH_COMMENT     ? c.comment
                    : c.kind == RUN_FETCH_TITLE ? c.title
                                                : "ignored"));
        EXPECT_EQ(node->GetState(), c.state);
        EXPECT_EQ(node->GetTitle(), CString(c.title));
        EXPECT_EQ(node->GetComment(), CString(c.comment));
        EXPECT_EQ(node->GetCheckSize(), c.checkSize);
        EXPECT_EQ(run.GetCommandManager()->CanUndo(), c.undoable ? TRUE : FALSE);
        // Ending the run keeps the state the finished item left.
        run.OnRunEnded({node}, FALSE);
        EXPECT_EQ(node->GetState(), c.state);
    }
    // Only the two fetch kinds write log lines; the second names the fetched title.
    EXPECT_EQ(LogLines(), (Strings {"「a1」を変更しました。", "「ページの題名」を変更しました。"}));
}

TEST_F(QuibelDocTest, AFetchThatFindsNoTextLeavesTheNodeBusyUntilTheRunEnds)
{
    for (std::int32_t kind : {RUN_FETCH_COMMENT, RUN_FETCH_TITLE}) {
        SCOPED_TRACE(kind);
        doc.SetRunType(kind);
        doc.OnRunStarted({a1});
        doc.OnItemStarted(a1);
        // No page text was taken, so the node stays in the checking state.
        doc.OnItemFinished(a1, PageResult("<html><head></head><body></body></html>"));
        EXPECT_EQ(a1->GetState(), STATE_CHECKING);
        // Ending the run is what brings the node back to normal.
        doc.OnRunEnded({a1}, TRUE);
        EXPECT_EQ(a1->GetState(), STATE_NORMAL);
    }
    EXPECT_EQ(HistoryCount(), 0);
}

// The text of a fetched page is taken by the run's worker: the window's
// thread applies it and never reads the page, however large or hostile (a
// page of 16 MiB of open tags held it for half a minute). A result without
// a text changes nothing, whatever its body holds.
TEST_F(QuibelDocTest, TheTextAWorkerTookIsAppliedAndThePageIsNeverRead)
{
    std::string hostile = "<html><head><title>題名</title></head><body>本文";
    // About 16 MiB of unclosed tags follow the title and body.
    hostile.reserve(16 * 1024 * 1024 + 16);
    while (hostile.size() < 16 * 1024 * 1024)
        hostile += "<a href=x";
    for (std::int32_t kind : {RUN_FETCH_COMMENT, RUN_FETCH_TITLE}) {
        SCOPED_TRACE(kind);
        doc.SetRunType(kind);
        doc.OnRunStarted({a1});
        doc.OnItemStarted(a1);
        // Without a worker text, even this body changes nothing.
        doc.OnItemFinished(a1, PageResult(hostile.c_str()));
        EXPECT_EQ(a1->GetState(), STATE_CHECKING);
        // A second finish for the same node applies the worker's text.
        doc.OnItemFinished(a1, PageResult(hostile.c_str(), "ワーカーの取り出した文"));
        EXPECT_EQ(kind == RUN_FETCH_COMMENT ? a1->GetComment() : a1->GetTitle(),
            CString("ワーカーの取り出した文"));
        doc.OnRunEnded({a1}, FALSE);
    }
    // One history entry per kind; the second log line names the new title.
    EXPECT_EQ(HistoryCount(), 2);
    EXPECT_EQ(LogLines(),
        (Strings {"「a1」を変更しました。", "「ワーカーの取り出した文」を変更しました。"}));
}

TEST_F(QuibelDocTest, AFetchForABrokenAliasChangesNothing)
{
    CQbLink* broken = AddChild(root, new CQbLink("broken"));
    doc.InsertObjects({broken});
    doc.SetRunType(RUN_FETCH_TITLE);
    // Even with a text in hand, the broken alias is left untouched.
    doc.OnItemFinished(broken, PageResult("<title>題名</title>", "題名"));
    EXPECT_EQ(broken->GetTitle(), CString("broken"));
    EXPECT_EQ(HistoryCount(), 0);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(QuibelDocTest, AConfigurationChangeTrimsTheHistoryToTheNewLimit)
{
    for (int i = 0; i < 6; ++i)
        doc.Sort(A, CQbObjectColumnComparator(0, i % 2 == 0));
    ASSERT_EQ(HistoryCount(), 6);
    CQuibelConfig::Instance().CommandLimit = 4;
    // Notifying the config listeners makes the document trim the history to the new limit of 4.
    GetConfigSubject().NotifyListeners();
    EXPECT_EQ(HistoryCount(), 4);
    CQuibelConfig::Instance().CommandLimit = 500;
    GetConfigSubject().NotifyListeners();
    // The manager's limit ends up at 10, not at the configured 500.
    EXPECT_EQ(doc.GetCommandManager()->limit, 10);
}

TEST_F(QuibelDocTest, AnOpenDocumentIsRegisteredForDragDataUntilItCloses)
{
    auto other = std::make_unique<CQuibelDoc>();
    // The key is the document's address as a CQbDoc pointer, so the lookup needs the same cast.
    const auto address = reinterpret_cast<std::uintptr_t>(static_cast<CQbDoc*>(other.get()));
    EXPECT_EQ(FindOpenDocument(address), other.get());
    // Destroying the document removes it from the registry.
    other.reset();
    EXPECT_EQ(FindOpenDocument(address), nullptr);
}

} // namespace
