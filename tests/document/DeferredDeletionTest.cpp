#include "document/DocumentCommands.h"
#include "model/LinkManager.h"
#include "model/ObjectHolder.h"
#include "model/QbLink.h"
#include "model/QbVirtualFolder.h"
#include "model/RunActivity.h"
#include "support/FakeRun.h"

#include "DocumentFixture.h"

#include <memory>

namespace {

class DeferredDeletionTest : public DocumentTreeTest
{
protected:
    std::string Remove(CQbObject* node)
    {
        return RunCommand(doc, new CRemoveCommand(&doc, {node}));
    }

    // A virtual folder of all favorites at the end of the root, shown.
    CQbVirtualFolder* ShowVirtualFolder()
    {
        CQbVirtualFolder* shown = AddChild(root, new CQbVirtualFolder("shown"));
        shown->SetLimit(0);
        doc.InsertObjects({shown});
        shown->SetDocument(&doc);
        shown->Refresh();
        return shown;
    }
};

TEST_F(DeferredDeletionTest, TheHistoryLengthComesFromTheSetting)
{
    const std::pair<int, int> cases[] = {{1, 1}, {5, 5}, {99, 99}, {0, 10}, {100, 10}, {-1, 10}};
    for (const auto& [setting, limit] : cases) {
        CQuibelConfig::Instance().CommandLimit = setting;
        CTestDocument fresh;
        EXPECT_EQ(fresh.GetCommandManager()->limit, limit) << "setting " << setting;
    }
}

TEST_F(DeferredDeletionTest, ANodeRemovedAgainAfterAnUndoStaysAllocated)
{
    ASSERT_EQ(Remove(a1), "");
    History().Undo();
    // Adding the second removal drops the first, which lists the node that
    // is out of the tree again: the command being added holds it.
    ASSERT_EQ(Remove(a1), "");
    EXPECT_EQ(History().GetCount(), 1);
    EXPECT_FALSE(IsDeleted(a1));
    History().Undo();
    EXPECT_EQ((Strings {"a1", "a2", "a3"}), ChildTitles(A));
}

TEST_F(DeferredDeletionTest, ARemovedFolderGoesWithItsSubtreeWhenTheHistoryLetsGo)
{
    History().limit = 1;
    ASSERT_EQ(Remove(B), "");
    EXPECT_FALSE(IsDeleted(B));
    ASSERT_EQ(Remove(u), "");
    EXPECT_TRUE(IsDeleted(B));
    EXPECT_TRUE(IsDeleted(b1));
    EXPECT_TRUE(IsDeleted(x));
    EXPECT_FALSE(IsDeleted(u));
}

TEST_F(DeferredDeletionTest, TheBufferIsEmptiedWhenItHoldsAPartOfADeletedNode)
{
    CFakeEditable view(&doc);
    CObjectClipboard& buffer = CObjectClipboard::Instance();
    // A folder F (f (y)) is removed for good while the cut holds one of
    // F, y or a1, and u, which stays.
    enum Held
    {
        FOLDER,
        BELOW,
        ELSEWHERE
    };
    for (Held held : {FOLDER, BELOW, ELSEWHERE}) {
        SCOPED_TRACE(held);
        CQbObject* folder = AddChild(root, new CProbeFolder("F"));
        CQbObject* below = AddChild(AddChild(folder, new CProbeFolder("f")), new CProbeURL("y"));
        doc.InsertObjects({folder});
        CQbObject* cut = held == FOLDER ? folder : held == BELOW ? below : a1;
        buffer.Cut(&view, {cut, u});
        view.calls.clear();
        const std::string cleared = Describe("clear", {cut, u});
        ASSERT_EQ(Remove(folder), "");
        History().Clear();
        EXPECT_TRUE(IsDeleted(folder));
        if (held == ELSEWHERE) {
            EXPECT_TRUE(buffer.HasContent());
            EXPECT_TRUE(view.calls.empty());
            continue;
        }
        EXPECT_FALSE(buffer.HasContent());
        // u loses its cut look with the buffer.
        EXPECT_EQ((Strings {cleared}), view.calls);
    }
}

TEST_F(DeferredDeletionTest, UndoneInsertsGoWithTheirDroppedCommand)
{
    CQbObject* added = new CProbeURL("added");
    ASSERT_EQ(RunCommand(doc, new CInsertCommand(&doc, {added}, A, nullptr)), "");
    History().Undo();
    EXPECT_FALSE(IsDeleted(added));
    ASSERT_EQ(Remove(u), "");
    EXPECT_TRUE(IsDeleted(added));
}

TEST_F(DeferredDeletionTest, ACommandOverANodeBelowARemovedFolderKeepsTheFolder)
{
    History().limit = 1;
    ASSERT_EQ(Remove(B), "");
    // A node inside the removed folder is changed (an open property dialog
    // still shows it); adding that command drops the removal.
    CQbObject* modified = x->CloneShallow();
    modified->SetTitle("renamed");
    ASSERT_EQ(RunCommand(doc, new CModifyCommand(&doc, x, modified)), "");
    EXPECT_FALSE(IsDeleted(B));
    EXPECT_FALSE(IsDeleted(x));
    History().Undo();
    EXPECT_EQ(x->GetTitle(), "x");
    // The last command that needed the folder goes: so does the folder.
    ASSERT_EQ(Remove(u), "");
    EXPECT_TRUE(IsDeleted(B));
    EXPECT_TRUE(IsDeleted(x));
}

TEST_F(DeferredDeletionTest, TheSameHoldsForCommandsOfAnotherDocument)
{
    CTestDocument other;
    ASSERT_EQ(Remove(B), "");
    CQbObject* modified = x->CloneShallow();
    ASSERT_EQ(RunCommand(other, new CModifyCommand(&other, x, modified)), "");
    History().Clear();
    EXPECT_FALSE(IsDeleted(B));
    other.GetCommandManager()->Clear();
    EXPECT_TRUE(IsDeleted(B));
}

TEST_F(DeferredDeletionTest, ADeletionWaitsForTheEndOfARun)
{
    CFakeRun run;
    ASSERT_EQ(Remove(B), "");
    History().Clear();
    EXPECT_FALSE(IsDeleted(B));
    NotifyRunEnded();
    EXPECT_FALSE(IsDeleted(B)) << "the run is still active";
    run.active = false;
    NotifyRunEnded();
    EXPECT_TRUE(IsDeleted(B));
    EXPECT_TRUE(IsDeleted(x));
}

TEST_F(DeferredDeletionTest, AWaitingNodeIsDeletedWhenTheRunDriverGoes)
{
    {
        CFakeRun run;
        ASSERT_EQ(Remove(a1), "");
        History().Clear();
        EXPECT_FALSE(IsDeleted(a1));
    }
    EXPECT_TRUE(IsDeleted(a1));
}

TEST_F(DeferredDeletionTest, TheBufferIsCheckedAgainWhenTheRunEnds)
{
    CFakeEditable view(&doc);
    CObjectClipboard& buffer = CObjectClipboard::Instance();
    CFakeRun run;
    ASSERT_EQ(Remove(B), "");
    History().Clear();
    // Copied while the deletion waited.
    buffer.Copy(&view, {x});
    run.active = false;
    NotifyRunEnded();
    EXPECT_TRUE(IsDeleted(x));
    EXPECT_FALSE(buffer.HasContent());
}

TEST_F(DeferredDeletionTest, AliasesForgetAnOriginalThatIsDeleted)
{
    // One alias in the tree, one inside a folder that a later command keeps
    // out of the tree.
    CQbLink* inTree = new CQbLink;
    inTree->SetOriginal(a1);
    CQbLink* inRemoved = new CQbLink;
    inRemoved->SetOriginal(a1);
    ASSERT_EQ(RunCommand(doc, new CInsertCommand(&doc, {inTree}, root, nullptr)), "");
    ASSERT_EQ(RunCommand(doc, new CInsertCommand(&doc, {inRemoved}, b1, nullptr)), "");
    ASSERT_TRUE(inTree->IsLinked());
    History().limit = 2;
    ASSERT_EQ(Remove(a1), "");
    ASSERT_EQ(Remove(B), "");
    EXPECT_EQ(inTree->GetOriginal(), a1) << "kept for an undo";
    // Dropping the removal of a1 deletes it.
    ASSERT_EQ(Remove(u), "");
    ASSERT_TRUE(IsDeleted(a1));
    EXPECT_EQ(inTree->GetOriginal(), nullptr);
    EXPECT_EQ(inRemoved->GetOriginal(), nullptr);
    EXPECT_FALSE(inTree->IsLinked());
    // Undoing the folder's removal finds no original for its alias.
    History().Undo();
    History().Undo();
    EXPECT_EQ(inRemoved->GetParent(), b1);
    EXPECT_FALSE(inRemoved->IsLinked());
}

TEST_F(DeferredDeletionTest, AnAliasInAKeptFolderForgetsADeletedOriginal)
{
    // The alias in b1 stands for a1. B is removed, then the alias is changed
    // (its property dialog was still open), so B outlives its removal for
    // that change; a1 is removed and deleted meanwhile.
    CQbLink* alias = new CQbLink;
    alias->SetOriginal(a1);
    ASSERT_EQ(RunCommand(doc, new CInsertCommand(&doc, {alias}, b1, nullptr)), "");
    History().Clear();
    History().limit = 3;
    ASSERT_EQ(Remove(B), "");
    ASSERT_EQ(Remove(a1), "");
    CQbObject* modified = alias->CloneShallow();
    modified->SetComment("changed");
    ASSERT_EQ(RunCommand(doc, new CModifyCommand(&doc, alias, modified)), "");
    ASSERT_EQ(Remove(u), "");
    ASSERT_FALSE(IsDeleted(B)) << "kept for the change of the alias";
    ASSERT_EQ(Remove(A), "");
    ASSERT_TRUE(IsDeleted(a1));
    EXPECT_EQ(alias->GetOriginal(), nullptr);
    EXPECT_FALSE(alias->IsLinked());
    // Undoing the change redraws the alias without following the deleted
    // node (the sanitizer reports it otherwise).
    History().Undo();
    History().Undo();
    History().Undo();
    EXPECT_EQ(alias->GetComment(), "");
}

TEST_F(DeferredDeletionTest, AShownVirtualFolderGoesWithTheResultTheBufferHeld)
{
    CQbVirtualFolder* shown = ShowVirtualFolder();
    ASSERT_EQ(shown->GetChildren()->size(), 5u);
    // The list view copied one result.
    CQbObject* result = shown->GetChildren()->front();
    CFakeEditable view(&doc);
    CObjectClipboard& buffer = CObjectClipboard::Instance();
    buffer.Copy(&view, {result});
    EXPECT_TRUE(IsObjectHeld(result));
    shown->Refresh();
    EXPECT_EQ(shown->GetChildren()->front(), result) << "a held result stays";

    ASSERT_EQ(Remove(shown), "");
    ASSERT_EQ(shown->GetChildren()->size(), 5u) << "results are kept while one is held";
    History().Clear();
    // The sanitizer reports the results if they outlived their folder.
    EXPECT_FALSE(buffer.HasContent());
    EXPECT_FALSE(IsObjectHeld(result));
}

TEST_F(DeferredDeletionTest, AResultOfAShownFolderForgetsADeletedFavorite)
{
    CQbVirtualFolder* shown = ShowVirtualFolder();
    CQbLink* resultOfU = nullptr;
    for (CQbObject* node : *shown->GetChildren()) {
        CQbLink* link = dynamic_cast<CQbLink*>(node);
        if (link && link->GetOriginal() == u)
            resultOfU = link;
    }
    ASSERT_NE(resultOfU, nullptr);
    ASSERT_EQ(Remove(u), "");
    History().Clear();
    ASSERT_TRUE(IsDeleted(u));
    EXPECT_EQ(resultOfU->GetOriginal(), nullptr);
    shown->Refresh();
    EXPECT_EQ(shown->GetChildren()->size(), 4u);
}

TEST_F(DeferredDeletionTest, UndoAndRedoNamesNameTheNextEdit)
{
    EXPECT_EQ(History().GetUndoName(), "");
    EXPECT_EQ(History().GetRedoName(), "");
    ASSERT_EQ(Remove(a1), "");
    ASSERT_EQ(RunCommand(doc, new CMoveCommand(&doc, {a2}, B, nullptr)), "");
    EXPECT_EQ(History().GetUndoName(), "移動");
    History().Undo();
    EXPECT_EQ(History().GetUndoName(), "削除");
    EXPECT_EQ(History().GetRedoName(), "移動");
}

TEST_F(DeferredDeletionTest, RemovingEveryHistoryDeletesWhatTheyKept)
{
    CTestDocument other;
    CQbObject* theirs = AddChild(other.GetRoot(), new CProbeURL("theirs"));
    other.InsertObjects({theirs});
    ASSERT_EQ(Remove(a1), "");
    ASSERT_EQ(RunCommand(other, new CRemoveCommand(&other, {theirs})), "");
    RemoveAllCommandManagers();
    EXPECT_TRUE(IsDeleted(a1));
    EXPECT_TRUE(IsDeleted(theirs));
    EXPECT_EQ(doc.GetCommandManager()->GetCount(), 0);
}

TEST_F(DeferredDeletionTest, ANodeStillListedIsNotDeletedOnRequest)
{
    ASSERT_EQ(Remove(a1), "");
    EXPECT_FALSE(DeleteRemovedObject(a1, &doc));
    EXPECT_FALSE(IsDeleted(a1));
    CQbObject* loose = new CProbeURL("loose");
    EXPECT_TRUE(DeleteRemovedObject(loose, &doc));
    EXPECT_TRUE(IsDeleted(loose));
}

} // namespace
