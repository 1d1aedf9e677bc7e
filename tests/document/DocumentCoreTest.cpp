/*
 * Tests the document's core: the modified mark on the title, naming by path, the order in which
 * listeners hear of inserts, removals, changes, moves and sorts, ID numbering by the insert
 * command, ID uniqueness when an undo follows a renumbering, and the shared clipboard being
 * emptied when a document closes. Each test works on the fixture's own CTestDocument.
 * PrimitiveOrderTest builds a small tree with one original and two aliases of it. It then
 * registers two recording listeners that write into one shared log, so each expectation reads as
 * one ordered list of notifications.
 */
#include "document/DocumentCommands.h"
#include "model/LinkManager.h"
#include "model/NodeLists.h"
#include "model/ObjectIdPool.h"
#include "model/QbLink.h"
#include "platform/time/WinTime.h"

#include "DocumentFixture.h"

#include <set>

namespace {

// Gives each test a fresh document; as the first test shows, its default title is "Doc".
class DocumentCoreTest : public DocumentTest
{
protected:
    CTestDocument doc;
};

TEST_F(DocumentCoreTest, TheModifiedMarkIsAddedOnceAndRemovedOnlyWhenPresent)
{
    // Setting the flag twice must still leave a single " *" at the end of the title.
    doc.SetModifiedFlag(TRUE);
    doc.SetModifiedFlag(TRUE);
    EXPECT_EQ(doc.GetTitle(), "Doc *");
    EXPECT_TRUE(doc.IsModified());
    doc.SetModifiedFlag(FALSE);
    EXPECT_EQ(doc.GetTitle(), "Doc");
    EXPECT_FALSE(doc.IsModified());
    // The frames follow the new title before the flag is stored.
    EXPECT_EQ((Strings {"Doc * [clean]", "Doc * [modified]", "Doc [modified]"}), doc.frameUpdates);

    // A title set while modified that does not end in the mark stays whole,
    // also when its last byte is the trail byte 0x5C of "表".
    for (const char* title : {"一覧表", "ab"}) {
        // Each pass starts modified, so clearing the flag runs the step that strips the mark from
        // the title set in between.
        doc.SetModifiedFlag(TRUE);
        doc.SetTitle(title);
        doc.SetModifiedFlag(FALSE);
        EXPECT_EQ(doc.GetTitle(), title);
    }
}

TEST_F(DocumentCoreTest, APathNamesTheDocument)
{
    // The title is the last component of the path, extension included, with non-ASCII text kept as
    // it is.
    doc.SetPathName("/home/user/ブックマーク.qbd");
    EXPECT_EQ(doc.GetPathName(), "/home/user/ブックマーク.qbd");
    EXPECT_EQ(doc.GetTitle(), "ブックマーク.qbd");
}

// root: O (a favorite), L1 and L2 (aliases of O), F (a folder)
class PrimitiveOrderTest : public DocumentCoreTest
{
protected:
    // The nodes are attached to the tree before InsertObjects sees them. The listeners are added
    // only afterwards, first before second, and that is the order every log below shows them in.
    void SetUp() override
    {
        DocumentCoreTest::SetUp();
        root = doc.GetRoot();
        O = AddChild(root, new CProbeURL("O"));
        L1 = Named(AddChild(root, MakeAlias(O)), "L1");
        L2 = Named(AddChild(root, MakeAlias(O)), "L2");
        F = AddChild(root, new CProbeFolder("F"));
        doc.InsertObjects({O, L1, L2, F});
        doc.AddDocumentListener(&first);
        doc.AddDocumentListener(&second);
        log.clear();
    }

    // Returns an alias aimed at original but not yet in any tree; the caller places it with
    // AddChild.
    static CQbLink* MakeAlias(CQbObject* original)
    {
        CQbLink* alias = new CQbLink;
        alias->SetOriginal(original);
        return alias;
    }

    // Shared by both listeners; each entry starts with the listener's name, "1" or "2".
    Strings log;
    CRecordingListener first {"1", log};
    CRecordingListener second {"2", log};
    CQbObject* root = nullptr;
    CQbObject* O = nullptr;
    CQbLink* L1 = nullptr;
    CQbLink* L2 = nullptr;
    CQbObject* F = nullptr;
};

TEST_F(PrimitiveOrderTest, AnInsertedAliasIsResolvedAndShownWithItsFolder)
{
    CQbObject* G = new CQbFolder("G");
    CQbLink* inner = Named(AddChild(G, MakeAlias(O)), "inner");
    root->InsertChild(G, nullptr);
    doc.InsertObjects({G});
    EXPECT_TRUE(inner->IsLinked());
    // The newest alias is at the front of the list of links to O, which matches the L2-before-L1
    // order in the other tests' logs.
    EXPECT_EQ(doc.GetLinkManager()->GetLinksTo(O).front(), inner);
    // Only aliases of inserted originals are told apart; this one comes
    // with its folder.
    EXPECT_EQ((Strings {"1: inserted(G,)", "2: inserted(G,)"}), log);
}

TEST_F(PrimitiveOrderTest, RemoveTellsOfTheNodesThenOfTheAliasesThatBroke)
{
    root->RemoveChildren({O});
    doc.RemoveObjects({root}, {O});
    EXPECT_FALSE(L1->IsLinked());
    // Every listener hears of the removal before any hears of a broken alias. Then each listener
    // in turn hears of all of O's aliases, newest first.
    EXPECT_EQ((Strings {"1: removed(root,)(O,)", "2: removed(root,)(O,)", "1: changed(L2,)",
                  "1: changed(L1,)", "2: changed(L2,)", "2: changed(L1,)"}),
        log);
    // Putting it back repairs them.
    log.clear();
    // Reinsertion relinks both aliases and reports them in the same pattern as the removal did.
    root->InsertChild(O, nullptr);
    doc.InsertObjects({O});
    EXPECT_TRUE(L1->IsLinked());
    EXPECT_EQ((Strings {"1: inserted(O,)", "2: inserted(O,)", "1: changed(L2,)", "1: changed(L1,)",
                  "2: changed(L2,)", "2: changed(L1,)"}),
        log);
}

TEST_F(PrimitiveOrderTest, AChangeRedrawsTheOriginalAndEveryAlias)
{
    // Through the original and through an alias alike: the original first.
    for (CQbObject* node : {static_cast<CQbObject*>(O), static_cast<CQbObject*>(L1)}) {
        log.clear();
        // Given L1, the change is reported for its original O and then for every alias, so both
        // passes log the same six entries.
        doc.NotifyObjectChanged(node);
        EXPECT_EQ((Strings {"1: changed(O,)", "1: changed(L2,)", "1: changed(L1,)",
                      "2: changed(O,)", "2: changed(L2,)", "2: changed(L1,)"}),
            log);
    }
}

TEST_F(PrimitiveOrderTest, MovesAndSortsPassStraightThrough)
{
    // Neither moves nor sorts fan out to aliases: each listener logs exactly one entry per call.
    doc.NotifyObjectsMoved(F, {O});
    doc.NotifyFolderSorted(F);
    EXPECT_EQ(
        (Strings {"1: moved(F,)(O,)", "2: moved(F,)(O,)", "1: sorted(F,)", "2: sorted(F,)"}), log);
}

TEST_F(PrimitiveOrderTest, AListenerAddedTwiceHearsTwiceAndGoesAtOnce)
{
    // A second registration of the same listener is kept and is notified after second.
    doc.AddDocumentListener(&first);
    doc.NotifyFolderSorted(F);
    EXPECT_EQ((Strings {"1: sorted(F,)", "2: sorted(F,)", "1: sorted(F,)"}), log);
    log.clear();
    // A single remove drops both registrations of first.
    doc.RemoveDocumentListener(&first);
    doc.NotifyFolderSorted(F);
    EXPECT_EQ((Strings {"2: sorted(F,)"}), log);
}

TEST_F(DocumentCoreTest, InsertNumbersNewNodesAndScoresOnlyTheListedOnes)
{
    // The clock is pinned to the visit times set below and released right after the command, so
    // the command sees a fixed current time.
    SetTimeForTesting(1000000);
    CQbObject* folder = new CQbFolder("folder");
    CQbObject* visited = new CQbURL("visited");
    visited->SetVisitTime(1000000);
    folder->SetVisitTime(1000000);
    CQbObject* inner = AddChild(folder, new CQbURL("inner"));
    inner->SetVisitTime(1000000);
    inner->SetVisitCount(100);
    EXPECT_EQ(
        RunCommand(doc, new CInsertCommand(&doc, {folder, visited}, doc.GetRoot(), nullptr)), "");
    SetTimeForTesting(std::nullopt);
    // IDs are handed out depth first: folder 1, its child inner 2, and only then the next listed
    // node, visited 3.
    EXPECT_EQ(folder->GetID(), 1);
    EXPECT_EQ(inner->GetID(), 2);
    EXPECT_EQ(visited->GetID(), 3);
    EXPECT_GT(visited->GetScore(), 0);
    // inner has a recent visit and a count of 100, yet it scores nothing because it was not itself
    // in the inserted list.
    EXPECT_EQ(inner->GetScore(), 0);
}

// The IDs of the whole tree, each once, and the pool's next ID is none of them.
void ExpectUniqueIDs(CTestDocument& doc)
{
    std::set<std::int32_t> ids;
    for (const CQbObject* node : GetObjectAndDescendants(doc.GetRoot())) {
        // -1 marks a node that has no ID.
        EXPECT_NE(node->GetID(), -1) << Text(node->GetTitle());
        EXPECT_TRUE(ids.insert(node->GetID()).second) << "ID used twice: " << node->GetID();
    }
    // Taking one ID shows whether the rebuilt pool would hand out a number the tree already uses.
    const std::int32_t next = doc.GetIdPool()->Take();
    EXPECT_EQ(ids.count(next), 0u) << "the pool hands out " << next;
}

TEST_F(DocumentCoreTest, AnUndoAfterARenumberingSaveKeepsIDsUnique)
{
    // Favorites a-d take IDs 1-4; one leaves the tree; a save renumbers the
    // tree 0, 1, 2, ... and rebuilds the pool; the removal is undone.
    const struct
    {
        int removed;
        const char* why;
    } cases[] = {
        {0, "a's ID 1 went to b: a takes the lowest free ID, 4"},
        {3, "d's ID 4 is free after the renumbering: d keeps it and the pool learns it"},
    };
    // Each case runs on its own document so the IDs of one case cannot affect the other.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        CTestDocument fresh;
        CQbObject* root = fresh.GetRoot();
        CQbObjectVector favorites;
        for (const char* title : {"a", "b", "c", "d"})
            favorites.push_back(new CQbURL(title));
        ASSERT_EQ(RunCommand(fresh, new CInsertCommand(&fresh, favorites, root, nullptr)), "");
        ASSERT_EQ(RunCommand(fresh, new CRemoveCommand(&fresh, {favorites[c.removed]})), "");
        // These two calls do what a renumbering save does to the tree and to its pool.
        RenumberIDs(root);
        fresh.GetIdPool()->Rebuild(root);

        fresh.GetCommandManager()->Undo();
        // Case 0: after a is removed, root, b, c and d become 0 to 3, so a's old 1 is b's and a
        // gets 4. Case 3: root, a, b and c become 0 to 3, so d keeps its 4.
        EXPECT_EQ(favorites[c.removed]->GetID(), 4);
        ExpectUniqueIDs(fresh);
    }
}

TEST_F(DocumentCoreTest, ClosingTheDocumentEmptiesTheBufferOnlyWhenItHoldsItsNodes)
{
    CObjectClipboard& buffer = CObjectClipboard::Instance();
    CTestDocument other("Other");
    CQbObject* mine = AddChild(doc.GetRoot(), new CQbURL("mine"));
    CFakeEditable view(&doc);
    {
        CTestDocument closing("Closing");
        // The buffer holds a node of doc while another document is destroyed at the closing brace;
        // the buffer must keep its content.
        buffer.Copy(&view, {mine});
    }
    EXPECT_TRUE(buffer.HasContent());
    {
        CTestDocument closing("Closing");
        CQbObject* theirs = AddChild(closing.GetRoot(), new CQbURL("theirs"));
        CFakeEditable closingView(&closing);
        // Now the buffer holds a node of the document that closes, so its destruction must empty
        // the buffer and its object list.
        buffer.Copy(&closingView, {theirs});
    }
    EXPECT_FALSE(buffer.HasContent());
    EXPECT_TRUE(buffer.GetObjects().empty());
}

} // namespace
