/*
 * Tests the single-document edit commands (insert, remove, move, sort, modify and folder
 * selection) through the document's command history. A parameterized suite runs each edit, undoes
 * and redoes it, and compares the tree shape and the calls the recording listener heard. The other
 * tests cover several cases: exact restoring of positions after removing or moving scattered
 * selections, undos that fail halfway, commands the tree refuses before anything changes, and
 * redos the tree later refuses. They also cover the time stamping of modify, and a separate
 * history of folder selections that meets a removed or deleted folder.
 */
#include "document/DocumentCommands.h"
#include "document/SelectFolderCommand.h"
#include "model/QbLink.h"
#include "model/TreeEditing.h"
#include "platform/time/WinTime.h"

#include "DocumentFixture.h"

#include <algorithm>
#include <functional>

namespace {

class DocumentCommandsTest : public DocumentTreeTest
{
protected:
    // The listener is added after the base fixture builds the tree, and the modified flag is
    // reset, so each test starts with no recorded calls and IsModified false.
    void SetUp() override
    {
        DocumentTreeTest::SetUp();
        doc.AddDocumentListener(&listener);
        doc.SetModifiedFlag(FALSE);
    }

    std::string Tree() const { return Shape(root); }

    // The tree DocumentTreeTest builds, written in Shape's notation.
    static constexpr const char* kStart = "root(A(a1,a2,a3),B(b1(x)),u)";

    CRecordingListener listener;
};

// One row of the parameterized suite: make builds the command against the fixture, and
// afterExecute is the tree after both execute and redo. Undo must return to kStart in every row.
struct EditCase
{
    const char* name;
    std::function<CQbCommand*(DocumentCommandsTest&)> make;
    std::string afterExecute;
    // What the listener hears on execute, then on undo.
    Strings executeCalls;
    Strings undoCalls;
};

// Lets gtest name a case in failure messages by its name field.
void PrintTo(const EditCase& c, std::ostream* out)
{
    *out << c.name;
}

class EditCommandTest : public DocumentCommandsTest, public testing::WithParamInterface<EditCase>
{
};

// Redo must tell the listener exactly what the first execute told it, and undo must set the
// modified flag again after it was reset.
TEST_P(EditCommandTest, ExecuteUndoAndRedoChangeTheTreeAndTellTheListeners)
{
    const EditCase& c = GetParam();
    ASSERT_EQ(RunCommand(doc, c.make(*this)), "");
    EXPECT_EQ(Tree(), c.afterExecute);
    EXPECT_EQ(c.executeCalls, listener.calls);
    EXPECT_TRUE(doc.IsModified());

    listener.calls.clear();
    doc.SetModifiedFlag(FALSE);
    History().Undo();
    EXPECT_EQ(Tree(), kStart);
    EXPECT_EQ(c.undoCalls, listener.calls);
    EXPECT_TRUE(doc.IsModified());

    listener.calls.clear();
    History().Redo();
    EXPECT_EQ(Tree(), c.afterExecute);
    EXPECT_EQ(c.executeCalls, listener.calls);
}

// Each call is recorded as the event name, then the parent the nodes left in parentheses for
// removals and moves, then the nodes in tree order, each followed by a comma.
INSTANTIATE_TEST_SUITE_P(Kinds, EditCommandTest,
    testing::Values(
        EditCase {"InsertBeforeAChild",
            [](DocumentCommandsTest& t) {
                return new CInsertCommand(&t.doc,
                    {Named(new CQbURL("n1"), "n1"), Named(new CQbURL("n2"), "n2")}, t.A, t.a2);
            },
            "root(A(a1,n1,n2,a2,a3),B(b1(x)),u)", {"inserted(n1,n2,)"}, {"removed(A,)(n1,n2,)"}},
        EditCase {"InsertAtTheEnd",
            [](DocumentCommandsTest& t) {
                return new CInsertCommand(&t.doc, {Named(new CQbURL("n"), "n")}, t.root, nullptr);
            },
            "root(A(a1,a2,a3),B(b1(x)),u,n)", {"inserted(n,)"}, {"removed(root,)(n,)"}},
        EditCase {"RemoveSiblingsGivenOutOfOrder",
            [](DocumentCommandsTest& t) {
                // Nodes given out of tree order are heard in tree order, a1 before a3, and undo
                // puts each back in its own place.
                return new CRemoveCommand(&t.doc, {t.a3, t.a1});
            },
            "root(A(a2),B(b1(x)),u)", {"removed(A,)(a1,a3,)"}, {"inserted(a1,a3,)"}},
        EditCase {"RemoveAFolderAndTheSiblingAfterIt",
            [](DocumentCommandsTest& t) {
                return new CRemoveCommand(&t.doc, {t.B, t.u});
            },
            "root(A(a1,a2,a3))", {"removed(root,)(B,u,)"}, {"inserted(B,u,)"}},
        EditCase {"MoveIntoAnotherFolder",
            [](DocumentCommandsTest& t) {
                // Moves before x inside b1; the moved nodes keep their tree order, a1 then a3, and
                // undo is heard as a move out of b1.
                return new CMoveCommand(&t.doc, {t.a3, t.a1}, t.b1, t.x);
            },
            "root(A(a2),B(b1(a1,a3,x)),u)", {"moved(A,)(a1,a3,)"}, {"moved(b1,)(a1,a3,)"}},
        EditCase {"RemoveSiblingsSideBySide",
            [](DocumentCommandsTest& t) {
                return new CRemoveCommand(&t.doc, {t.a3, t.a2});
            },
            "root(A(a1),B(b1(x)),u)", {"removed(A,)(a2,a3,)"}, {"inserted(a2,a3,)"}},
        EditCase {"MoveSiblingsSideBySide",
            [](DocumentCommandsTest& t) {
                return new CMoveCommand(&t.doc, {t.a2, t.a1}, t.b1, t.x);
            },
            "root(A(a3),B(b1(a1,a2,x)),u)", {"moved(A,)(a1,a2,)"}, {"moved(b1,)(a1,a2,)"}},
        EditCase {"MoveSiblingsSideBySideWithinTheFolder",
            [](DocumentCommandsTest& t) {
                // With no node to insert before, the moved nodes go to the end of their own
                // folder.
                return new CMoveCommand(&t.doc, {t.a1, t.a2}, t.A, nullptr);
            },
            "root(A(a3,a1,a2),B(b1(x)),u)", {"moved(A,)(a1,a2,)"}, {"moved(A,)(a1,a2,)"}},
        EditCase {"MoveWithinTheFolder",
            [](DocumentCommandsTest& t) { return new CMoveCommand(&t.doc, {t.a1}, t.A, nullptr); },
            "root(A(a2,a3,a1),B(b1(x)),u)", {"moved(A,)(a1,)"}, {"moved(A,)(a1,)"}},
        EditCase {"SortByTitleDescending",
            [](DocumentCommandsTest& t) {
                // The result a3, a2, a1 shows a descending order by title; undo restores the old
                // order and is told again as a sort.
                return new CSortCommand(&t.doc, t.A, CQbObjectColumnComparator(0, false));
            },
            "root(A(a3,a2,a1),B(b1(x)),u)", {"sorted(A,)"}, {"sorted(A,)"}}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST_F(DocumentCommandsTest, RemovingTheSecondAndFourthOfFiveRestoresTheExactOrder)
{
    CQbObjectVector five;
    for (const char* title : {"1", "2", "3", "4", "5"})
        five.push_back(AddChild(b1, new CQbURL(title)));
    // The command holds its objects in tree order from construction, as GetObjects shows. Undo
    // must put 2 and 4 back at their old indexes even though removing 2 at index 2 shifts 4 from
    // index 4 to 3.
    CRemoveCommand* command = new CRemoveCommand(&doc, {five[3], five[1]});
    EXPECT_EQ(command->GetObjects(), (CQbObjectVector {five[1], five[3]}));
    ASSERT_EQ(RunCommand(doc, command), "");
    EXPECT_EQ((Strings {"x", "1", "3", "5"}), ChildTitles(b1));
    History().Undo();
    EXPECT_EQ((Strings {"x", "1", "2", "3", "4", "5"}), ChildTitles(b1));
}

TEST_F(DocumentCommandsTest, ALargeSelectionGoesBackToItsExactPlaces)
{
    // Runs of neighbours and single nodes, more of them than a few searches
    // would handle, given in no order.
    CQbObjectVector children;
    Strings titles {"x"};
    for (int i = 0; i < 30; ++i) {
        titles.push_back("c" + std::to_string(i));
        children.push_back(AddChild(b1, new CQbURL(titles.back().c_str())));
    }
    // 21 of the 30 are picked: the runs c1 to c3 and c10 to c25, and the single nodes c7 and c29,
    // given out of order.
    std::vector<int> picked {29, 2, 1, 3, 7, 25, 24};
    for (int i = 10; i < 24; ++i)
        picked.push_back(i);
    CQbObjectVector selection;
    for (int i : picked)
        selection.push_back(children[static_cast<std::size_t>(i)]);
    // inOrder is the same selection in tree order, the order the listener is expected to report.
    std::sort(picked.begin(), picked.end());
    CQbObjectVector inOrder;
    for (int i : picked)
        inOrder.push_back(children[static_cast<std::size_t>(i)]);

    ASSERT_EQ(RunCommand(doc, new CRemoveCommand(&doc, selection)), "");
    EXPECT_EQ(b1->GetChildren()->size(), titles.size() - picked.size());
    listener.calls.clear();
    History().Undo();
    EXPECT_EQ(ChildTitles(b1), titles);
    // Undo is heard as one insert covering the whole selection in tree order, not one call per
    // run.
    EXPECT_EQ(listener.calls, Strings {Describe("inserted", inOrder)});
    History().Redo();
    History().Undo();
    EXPECT_EQ(ChildTitles(b1), titles);

    ASSERT_EQ(RunCommand(doc, new CMoveCommand(&doc, selection, A, a2)), "");
    // Moving before a2 puts the selection after a1 in tree order, so c1 is A's second child.
    EXPECT_EQ(Titles(*A->GetChildren()).at(1), "c1");
    listener.calls.clear();
    History().Undo();
    EXPECT_EQ(ChildTitles(b1), titles);
    EXPECT_EQ(ChildTitles(A), (Strings {"a1", "a2", "a3"}));
    // Undoing the move is heard as a single move out of A naming every node in tree order.
    EXPECT_EQ(listener.calls, Strings {Describe("moved", {A}) + Describe("", inOrder)});
}

TEST_F(DocumentCommandsTest, AnUndoThatFailsHalfwayKeepsWhatWentBack)
{
    // a1 and a2 go back as one block before a3 unless one of them cannot:
    // then one at a time from the last, so a2 is back before a1 fails.
    const struct
    {
        const char* what;
        std::function<CQbCommand*()> make;
        std::function<void()> spoil;
        std::string tree;
        Strings calls;
    } cases[] = {
        {"remove",
            [&] {
                return new CRemoveCommand(&doc, {a1, a2});
            },
            [&] { root->InsertChild(a1, nullptr); }, "root(A(a2,a3),B(b1(x)),u,a1)",
            {"inserted(a2,)"}},
        {"move",
            [&] {
                return new CMoveCommand(&doc, {a1, a2}, B, nullptr);
            },
            [&] { ASSERT_TRUE(DetachObjects({a1})); }, "root(A(a2,a3),B(b1(x)),u)",
            {"moved(B,)(a2,)"}},
    };
    // In each case, spoil breaks a1 after the command ran: the remove case hangs it at the root's
    // end, and the move case detaches it. The undo then puts a2 back alone and throws, and the
    // history position still steps back to 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        History().Clear();
        ASSERT_EQ(RunCommand(doc, c.make()), "");
        c.spoil();
        listener.calls.clear();
        EXPECT_THROW(History().Undo(), CCommandUndoError);
        EXPECT_EQ(Tree(), c.tree);
        EXPECT_EQ(listener.calls, c.calls);
        EXPECT_EQ(History().GetPosition(), 0);
        // Back to the start for the next case.
        if (a1->GetParent()) {
            ASSERT_TRUE(DetachObjects({a1}));
        }
        ASSERT_TRUE(A->InsertChild(a1, a2));
    }
}

TEST_F(DocumentCommandsTest, ARefusedCommandLeavesTreeAndHistoryAlone)
{
    CQbLink* unlinked = new CQbLink("unlinked");
    AddChild(root, unlinked);
    // A clone names its source's parent without being in its list.
    CQbObject* stray = a1->Clone();
    struct
    {
        const char* name;
        std::function<CQbCommand*()> make;
        const char* error;
    } cases[] = {
        {"insert into a favorite",
            [&] { return new CInsertCommand(&doc, {new CQbURL("n")}, u, nullptr); },
            "追加がキャンセルされました"},
        {"insert before a node of another folder",
            [&] { return new CInsertCommand(&doc, {new CQbURL("n")}, A, x); },
            "CCommandExecuteError"},
        {"remove a node its parent does not list",
            [&] { return new CRemoveCommand(&doc, {stray}); }, "削除がキャンセルされました"},
        {"remove the root", [&] { return new CRemoveCommand(&doc, {root}); },
            "CCommandExecuteError"},
        {"move a folder into itself", [&] { return new CMoveCommand(&doc, {B}, B, nullptr); },
            "移動がキャンセルされました"},
        {"move a folder below itself", [&] { return new CMoveCommand(&doc, {B}, b1, x); },
            "移動がキャンセルされました"},
        {"move nodes of two parents",
            [&] {
                return new CMoveCommand(&doc, {a1, x}, root, nullptr);
            },
            "CCommandExecuteError"},
        {"sort a folder with one child",
            [&] { return new CSortCommand(&doc, b1, CQbObjectColumnComparator(0, true)); },
            "CCommandExecuteError"},
        {"modify an alias without target",
            [&] { return new CModifyCommand(&doc, unlinked, new CQbURL("new")); },
            "CCommandExecuteError"},
    };
    // Taken once, because every case must leave this same tree.
    const std::string before = Tree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        listener.calls.clear();
        CQbCommand* command = c.make();
        // The insert cases own their new node until the insert succeeds.
        const CQbObjectVector created
            = dynamic_cast<CInsertCommand*>(command) ? command->GetObjects() : CQbObjectVector {};
        // A refused command adds no history entry and tells the listener nothing; the result is
        // either a cancellation message or CCommandExecuteError.
        EXPECT_EQ(RunCommand(doc, command), c.error);
        DeleteObjects(created);
        EXPECT_EQ(Tree(), before);
        EXPECT_EQ(History().GetCount(), 0);
        EXPECT_TRUE(listener.calls.empty());
    }
    delete stray;
}

TEST_F(DocumentCommandsTest, ARedoThatTheTreeNowRefusesFailsWithTheExecuteText)
{
    ASSERT_EQ(RunCommand(doc, new CMoveCommand(&doc, {A}, B, nullptr)), "");
    History().Undo();
    // Meanwhile B went into A: moving A into B again would make a cycle.
    ASSERT_TRUE(MoveObjects({B}, A, nullptr));
    try {
        History().Redo();
        FAIL() << "the redo did not throw";
    } catch (const CCommandRedoError& error) {
        EXPECT_EQ(error.GetMessage(), "移動がキャンセルされました");
    }
    // The failed redo still moves the position past the command, from 0 to 1.
    EXPECT_EQ(History().GetPosition(), 1);
}

TEST_F(DocumentCommandsTest, ModifyKeepsTheOldAttributesAndStampsTheTime)
{
    a1->SetModifyTime(1000);
    CQbObject* modified = a1->CloneShallow();
    modified->SetTitle("renamed");
    modified->SetURL("http://example.org/");
    // The clock is fixed so the stamps can be compared. Execute stamps 2000000 and undo restores
    // the 1000 set before. Redo stamps the time at redo, 3000000, not the first stamp.
    SetTimeForTesting(2000000);
    ASSERT_EQ(RunCommand(doc, new CModifyCommand(&doc, a1, modified)), "");
    EXPECT_EQ(a1->GetTitle(), "renamed");
    EXPECT_EQ(a1->GetURL(), "http://example.org/");
    EXPECT_EQ(a1->GetModifyTime(), 2000000);
    EXPECT_EQ((Strings {"changed(renamed,)"}), listener.calls);

    History().Undo();
    EXPECT_EQ(a1->GetTitle(), "a1");
    EXPECT_EQ(a1->GetModifyTime(), 1000);

    SetTimeForTesting(3000000);
    History().Redo();
    // Dropping the override before the checks returns later code to the real clock.
    SetTimeForTesting(std::nullopt);
    EXPECT_EQ(a1->GetTitle(), "renamed");
    EXPECT_EQ(a1->GetModifyTime(), 3000000);
    History().Undo();
    EXPECT_EQ(a1->GetModifyTime(), 1000);
}

TEST_F(DocumentCommandsTest, RedoAfterAFailedUndoStepsOnFromTheNextCommand)
{
    // Two removals; the second's node is put back by hand, so its undo fails.
    ASSERT_EQ(RunCommand(doc, new CRemoveCommand(&doc, {a1})), "");
    ASSERT_EQ(RunCommand(doc, new CRemoveCommand(&doc, {u})), "");
    // Putting u back by hand makes the second removal's undo throw, yet the position drops from 2
    // to 1. The next undo therefore reaches the removal of a1, and the tree is kStart again.
    root->InsertChild(u, nullptr);
    EXPECT_THROW(History().Undo(), CCommandUndoError);
    EXPECT_EQ(History().GetPosition(), 1);
    History().Undo();
    EXPECT_EQ(Tree(), "root(A(a1,a2,a3),B(b1(x)),u)");
}

TEST_F(DocumentCommandsTest, NamesAndDetachedObjects)
{
    CRemoveCommand remove(&doc, {a2});
    CInsertCommand insert(&doc, {a1}, A, nullptr);
    CMoveCommand move(&doc, {a1}, B, nullptr);
    CSortCommand sort(&doc, A, CQbObjectColumnComparator(0, true));
    CSelectFolderCommand select(&doc, A, B, nullptr);
    // Each command kind reports its own name, which the histories show as undo and redo names.
    EXPECT_EQ((Strings {"削除", "追加", "移動", "ソート", "フォルダ選択"}),
        (Strings {Text(remove.GetName()), Text(insert.GetName()), Text(move.GetName()),
            Text(sort.GetName()), Text(select.GetName())}));
    EXPECT_EQ(sort.GetFolder(), A);
    EXPECT_TRUE(remove.HasObject(a2));
    EXPECT_FALSE(remove.HasObject(a1));

    CQbObject* loose = new CQbURL("loose");
    // A base command over nodes in and out of the tree reports only loose as detached; the root
    // and a1 belong to the tree.
    CQbCommand mixed(&doc, {root, a1, loose});
    EXPECT_EQ(mixed.GetDetachedObjects(), CQbObjectVector {loose});
    delete loose;
}

// A tree face that records what it selects and whom it tells.
class CFolderListener : public CTreeListener<CQbObject>
{
public:
    // Records the name of each folder the view reports as selected.
    void OnFolderSelected(CQbObject* folder) override { told.push_back(NameOf(folder)); }
    Strings told;
};

TEST_F(DocumentCommandsTest, AStepBackToARemovedFolderFailsAndTheNextStepGoesFurther)
{
    CFakeEditable view(&doc);
    CFolderListener folderListener;
    view.AddListener(&folderListener);
    CZqCommandManager back(0);
    // The tree view adds each selection without executing it.
    back.Add(new CSelectFolderCommand(&doc, A, root, &view));
    back.Add(new CSelectFolderCommand(&doc, B, A, &view));
    back.Add(new CSelectFolderCommand(&doc, b1, B, &view));

    // Stepping back once selects B, the folder the last step left.
    back.Undo();
    EXPECT_EQ(view.selection, CQbObjectVector {B});
    ASSERT_EQ(RunCommand(doc, new CRemoveCommand(&doc, {A})), "");
    // The next step back would select A, which is now removed, so it throws. The position still
    // drops to 1, so the following undo goes further back and selects root; the listener heard
    // only B and root.
    EXPECT_THROW(back.Undo(), CCommandUndoError);
    EXPECT_EQ(back.GetPosition(), 1);
    back.Undo();
    EXPECT_EQ(view.selection, CQbObjectVector {root});
    EXPECT_EQ((Strings {"B", "root"}), folderListener.told);

    // Forward to the removed folder fails the same way.
    EXPECT_THROW(back.Redo(), CCommandRedoError);
    back.Clear();
}

TEST_F(DocumentCommandsTest, ASelectionStepNeverFollowsADeletedFolder)
{
    CFakeEditable view(&doc);
    CZqCommandManager back(0);
    back.Add(new CSelectFolderCommand(&doc, A, root, &view));
    // A is deleted for good: its pointer stays in the history.
    ASSERT_EQ(RunCommand(doc, new CRemoveCommand(&doc, {A})), "");
    doc.GetCommandManager()->Clear();
    ASSERT_TRUE(IsDeleted(A));
    // Undoing the only step selects root. Redo would select A, which has been deleted, so it must
    // throw without touching it.
    back.Undo();
    EXPECT_THROW(back.Redo(), CCommandRedoError);
    back.Clear();
}

} // namespace
