/*
 * Tests a move of nodes from one document into another, which is recorded as a removal in the
 * source history and an insertion in the target history, each compound command holding the other
 * as its partner. The fixture builds both trees, and each test calls MoveAcross and then checks
 * three things: the tree shapes against the before and after strings, the state of both histories,
 * and what the source listener heard. An undo or redo in either history moves both documents,
 * closing one document clears the partner link so the other history keeps working, and a failure
 * in either half leaves both trees and histories as they were.
 */
#include "document/DocumentCommands.h"

#include "DocumentFixture.h"

#include <memory>

namespace {

// source: root (A (a1, a2)); target: root (t)
class CompoundCommandsTest : public DocumentTest
{
protected:
    // The nodes are linked with AddChild before InsertObjects registers the top node with its
    // document. The listener is attached last so these setup inserts are not recorded, which
    // AFailedInsertGivesTheSourceItsNodesBack relies on when it compares the full list of calls.
    void SetUp() override
    {
        DocumentTest::SetUp();
        A = AddChild(source->GetRoot(), new CProbeFolder("A"));
        a1 = AddChild(A, new CProbeFolder("a1"));
        AddChild(a1, new CProbeURL("inner"));
        a2 = AddChild(A, new CProbeURL("a2"));
        t = AddChild(target->GetRoot(), new CProbeURL("t"));
        source->InsertObjects({A});
        target->InsertObjects({t});
        source->AddDocumentListener(&sourceListener);
    }

    std::string Source() const { return Shape(source->GetRoot()); }
    std::string Target() const { return Shape(target->GetRoot()); }
    CQbCommandManager& SourceHistory() { return *source->GetCommandManager(); }
    CQbCommandManager& TargetHistory() { return *target->GetCommandManager(); }
    // Moves a1 with its child to the target root, before t, so a1 comes first in kTargetAfter; the
    // tests expect an empty result on success.
    std::string MoveA1() { return MoveAcross(*source, *target, {a1}, target->GetRoot(), t); }

    // Shape writes each title followed by its children in parentheses, so these four strings are
    // the two trees before and after moving a1.
    static constexpr const char* kSourceBefore = "root(A(a1(inner),a2))";
    static constexpr const char* kSourceAfter = "root(A(a2))";
    static constexpr const char* kTargetBefore = "root(t)";
    static constexpr const char* kTargetAfter = "root(a1(inner),t)";

    CRecordingListener sourceListener;
    std::unique_ptr<CTestDocument> source = std::make_unique<CTestDocument>("Source");
    std::unique_ptr<CTestDocument> target = std::make_unique<CTestDocument>("Target");
    CQbObject* A = nullptr;
    CQbObject* a1 = nullptr;
    CQbObject* a2 = nullptr;
    CQbObject* t = nullptr;
};

TEST_F(CompoundCommandsTest, TheMoveTakesTheNodesOutOfTheSourceAndCopiesThemIn)
{
    ASSERT_EQ(MoveA1(), "");
    EXPECT_EQ(Source(), kSourceAfter);
    EXPECT_EQ(Target(), kTargetAfter);
    // The target holds a copy: its first child has a1's shape but is not the a1 pointer.
    EXPECT_NE(target->GetRoot()->GetChildren()->front(), a1);
    // Each history records its own half of the move under its own undo name.
    EXPECT_EQ(TargetHistory().GetUndoName(), "ドキュメント間の追加");
    EXPECT_EQ(SourceHistory().GetUndoName(), "ドキュメント間の削除");
    EXPECT_TRUE(source->IsModified());
    EXPECT_TRUE(target->IsModified());
}

TEST_F(CompoundCommandsTest, UndoAndRedoFromEitherSideMoveBothDocuments)
{
    // Both orders are tried, and both trees end each round at the start, so the next round can
    // clear the histories and move again.
    for (bool undoInTarget : {true, false}) {
        SCOPED_TRACE(undoInTarget ? "undo in the target" : "undo in the source");
        SourceHistory().Clear();
        TargetHistory().Clear();
        ASSERT_EQ(Source(), kSourceBefore);
        ASSERT_EQ(MoveA1(), "");

        (undoInTarget ? TargetHistory() : SourceHistory()).Undo();
        // One undo in either history takes back both halves and leaves each history with a redo
        // and no undo.
        EXPECT_EQ(Source(), kSourceBefore);
        EXPECT_EQ(Target(), kTargetBefore);
        EXPECT_TRUE(SourceHistory().CanRedo());
        EXPECT_TRUE(TargetHistory().CanRedo());
        EXPECT_FALSE(SourceHistory().CanUndo());
        EXPECT_FALSE(TargetHistory().CanUndo());

        // Redo from the other side.
        (undoInTarget ? SourceHistory() : TargetHistory()).Redo();
        // A redo in the history that did not undo must also redo both halves.
        EXPECT_EQ(Source(), kSourceAfter);
        EXPECT_EQ(Target(), kTargetAfter);
        EXPECT_TRUE(SourceHistory().CanUndo());
        EXPECT_TRUE(TargetHistory().CanUndo());

        (undoInTarget ? SourceHistory() : TargetHistory()).Undo();
        EXPECT_EQ(Source(), kSourceBefore);
        EXPECT_EQ(Target(), kTargetBefore);
    }
}

TEST_F(CompoundCommandsTest, AfterFurtherEditsOnlyTheSideAskedForChanges)
{
    ASSERT_EQ(MoveA1(), "");
    ASSERT_EQ(RunCommand(*source, new CRemoveCommand(source.get(), {a2})), "");

    // The source now has a later command, so an undo in the target takes back only the insertion.
    TargetHistory().Undo();
    EXPECT_EQ(Target(), kTargetBefore);
    EXPECT_EQ(Source(), "root(A())");

    // The first source undo takes back only the removal of a2, and the second takes back the
    // move's removal. The target still offers its redo even though its tree is back at the start.
    SourceHistory().Undo();
    EXPECT_EQ(Source(), "root(A(a2))");
    SourceHistory().Undo();
    EXPECT_EQ(Source(), kSourceBefore);
    EXPECT_EQ(Target(), kTargetBefore);
    EXPECT_TRUE(TargetHistory().CanRedo());
}

TEST_F(CompoundCommandsTest, ClosingTheTargetLeavesTheSourceHistoryWorking)
{
    ASSERT_EQ(MoveA1(), "");
    // Destroying the target clears the partner link of the source's removal, so undo and redo
    // there touch only the source.
    target.reset();
    // The removal forgot its partner, so its hooks leave the closed
    // document's address alone.
    auto* removal = dynamic_cast<CCompoundCommand*>(SourceHistory().GetCommand(0));
    ASSERT_NE(removal, nullptr);
    EXPECT_EQ(removal->GetPartner(), nullptr);
    // The nodes stay allocated while the source history holds the removal.
    EXPECT_FALSE(IsDeleted(a1));
    SourceHistory().Undo();
    EXPECT_EQ(Source(), kSourceBefore);
    SourceHistory().Redo();
    EXPECT_EQ(Source(), kSourceAfter);
    // Only when the history that held the removal lets it go are the removed nodes deleted.
    SourceHistory().Clear();
    EXPECT_TRUE(IsDeleted(a1));
}

TEST_F(CompoundCommandsTest, ClosingTheSourceLeavesTheTargetHistoryWorking)
{
    ASSERT_EQ(MoveA1(), "");
    source.reset();
    auto* insertion = dynamic_cast<CCompoundCommand*>(TargetHistory().GetCommand(0));
    ASSERT_NE(insertion, nullptr);
    EXPECT_EQ(insertion->GetPartner(), nullptr);
    // With the source gone, the nodes removed from it are deleted at once, while the target keeps
    // working on its copy.
    EXPECT_TRUE(IsDeleted(a1));
    TargetHistory().Undo();
    EXPECT_EQ(Target(), kTargetBefore);
    TargetHistory().Redo();
    EXPECT_EQ(Target(), kTargetAfter);
}

TEST_F(CompoundCommandsTest, AFailedInsertGivesTheSourceItsNodesBack)
{
    // A favorite takes no children, but the removal has run by then.
    EXPECT_EQ(MoveAcross(*source, *target, {a1}, t, nullptr), "CCommandExecuteError");
    // The removal is taken back, so the source listener hears the removal and then the
    // re-insertion, and neither history keeps a command.
    EXPECT_EQ(Source(), kSourceBefore);
    EXPECT_EQ(Target(), kTargetBefore);
    EXPECT_EQ(SourceHistory().GetCount(), 0);
    EXPECT_EQ(TargetHistory().GetCount(), 0);
    EXPECT_EQ((Strings {"removed(A,)(a1,)", "inserted(a1,)"}), sourceListener.calls);
}

TEST_F(CompoundCommandsTest, ARemovalThatFailsStopsTheMoveBeforeAnythingChanges)
{
    // A node without a parent cannot be taken out of the source.
    CQbObject* loose = new CProbeURL("loose");
    EXPECT_EQ(
        MoveAcross(*source, *target, {loose}, target->GetRoot(), nullptr), "CCommandExecuteError");
    EXPECT_EQ(Target(), kTargetBefore);
    delete loose;
}

} // namespace
