/*
 * Exercises the virtual folder. When the list view's event visitor reaches it, the folder takes
 * the view's document, searches that document's tree and fills its children with linked aliases of
 * the matching nodes. The results are sorted by a column and an order and cut to a limit. Each
 * result is registered with the document's link manager. The tests check that this register
 * matches the current results as the folder is refreshed, copied, detached, put back, edited, held
 * or moved to another document's view. Show repeats what the list view does, and ResultTargets
 * reads which original each result points to.
 */
#include "model/QbVirtualFolder.h"
#include "model/LinkManager.h"
#include "model/NodeLists.h"
#include "model/QbEventVisitor.h"
#include "model/QbFolder.h"
#include "model/QbLink.h"
#include "model/QbSeparator.h"
#include "model/QbURL.h"
#include "model/TreeEditing.h"

#include "FakeDocument.h"
#include "NodeFixture.h"

#include <QCursor>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// The titles of the nodes the results stand for.
Strings ResultTargets(const CQbObject* folder)
{
    // A result that is no linked alias, such as one whose original was removed, shows as a fixed
    // placeholder so expected lists can name it.
    Strings titles;
    for (const CQbObject* child : *folder->GetChildren()) {
        const auto* link = dynamic_cast<const CQbLink*>(child);
        titles.push_back(link && link->IsLinked() ? link->GetOriginal()->GetTitle().GetString()
                                                  : "(not a linked alias)");
    }
    return titles;
}

// A document with favorites A (updated at 100), B (300) and C (200) and a
// virtual folder ordered by update time, descending, ten at most.
class QbVirtualFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        A = AddChild(root.get(), new CQbURL("A", "http://a/", "", 1, 1, 100, 0, 0));
        B = AddChild(root.get(), new CQbURL("B", "http://b/", "", 1, 1, 300, 0, 0));
        folder = AddChild(root.get(), new CQbFolder("folder"));
        C = AddChild(folder, new CQbURL("C", "http://c/", "", 1, 1, 200, 0, 0));
        virtualFolder = AddChild(root.get(), new CQbVirtualFolder("V"));
        virtualFolder->SetSortColumn(5);
    }

    // What the list view does before it shows a folder.
    void Show(CQbObject* node)
    {
        CQbEventVisitor visitor(&listView, 0);
        node->Accept(visitor);
    }

    // Declared first so that it is destroyed last, after the document and view that point into its
    // tree.
    TreePtr root {new CQbFolder("root")};
    CFakeDocument document {root.get()};
    CFakeListView listView {&document};
    CQbObject* A = nullptr;
    CQbObject* B = nullptr;
    CQbObject* C = nullptr;
    CQbObject* folder = nullptr;
    CQbVirtualFolder* virtualFolder = nullptr;
};

TEST_F(QbVirtualFolderTest, ResultsAreOrderedAndCut)
{
    struct Case
    {
        std::int32_t order;
        std::int32_t limit;
        Strings expected;
    };
    // Order 1 is descending and 0 ascending. A limit of 0 keeps every match and -1 keeps none. C
    // sits inside a subfolder yet is found, so the search covers the whole tree.
    const Case cases[] = {
        {1, 2, {"B", "C"}},
        {0, 2, {"A", "C"}},
        {0, 0, {"A", "C", "B"}},
        {1, 10, {"B", "C", "A"}},
        {1, -1, {}},
    };
    for (const Case& c : cases) {
        virtualFolder->SetSortOrder(c.order);
        virtualFolder->SetLimit(c.limit);
        Show(virtualFolder);
        EXPECT_EQ(ResultTargets(virtualFolder), c.expected) << c.order << "/" << c.limit;
        EXPECT_EQ(virtualFolder->GetDocument(), &document);
        // Exactly the current results are registered.
        EXPECT_EQ(document.linkManager.GetLinks().size(), c.expected.size());
        for (const CQbObject* result : *virtualFolder->GetChildren()) {
            EXPECT_EQ(result->GetParent(), virtualFolder);
            EXPECT_TRUE(IsInVirtualFolder(result));
        }
    }
}

TEST_F(QbVirtualFolderTest, SeparatorsHaveResultsFoldersAndAliasesNone)
{
    // A separator in the subfolder and an alias to A show which kinds a search returns.
    AddChild(folder, new CQbSeparator("S"));
    CQbLink* alias = AddChild(root.get(), new CQbLink(BROKEN_LINK_TITLE));
    alias->SetOriginal(A);
    alias->SetLinked(true);
    CQbVirtualFolder* other = AddChild(root.get(), new CQbVirtualFolder("other"));
    other->SetLimit(0);
    Show(other);
    // The other folder finds A, B, C and S: folders and the alias give no result.
    ASSERT_EQ(other->GetChildren()->size(), 4u);

    virtualFolder->SetSortColumn(0);
    virtualFolder->SetSortOrder(0);
    virtualFolder->SetLimit(0);
    Show(virtualFolder);
    // The other folder's results are aliases and give nothing.
    EXPECT_EQ(ResultTargets(virtualFolder), (Strings {"A", "B", "C", "S"}));
    EXPECT_EQ(GetFirstChild(virtualFolder)->GetTitle(), "A");
    // The title is the original's, while the display title wraps it in the alias wording.
    EXPECT_EQ(GetFirstChild(virtualFolder)->GetDisplayTitle(), "Aへのショートカット");
}

TEST_F(QbVirtualFolderTest, OtherKindsIgnoreTheEventVisitor)
{
    Show(A);
    Show(folder);
    Show(root.get());
    // No other kind asks the view for its document, and none gains children or registers links.
    EXPECT_EQ(listView.documentRequests, 0);
    EXPECT_EQ(folder->GetChildren()->size(), 1u);
    EXPECT_TRUE(virtualFolder->GetChildren()->empty());
    EXPECT_TRUE(document.linkManager.GetLinks().empty());
}

TEST_F(QbVirtualFolderTest, RefreshRunsUnderTheWaitCursor)
{
    // Static so that the captureless lambda can write it. It is reset because a static keeps its
    // value between runs.
    static bool waitCursorShown;
    waitCursorShown = false;
    listView.onGetDocument = [] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        // Runs while the folder asks the view for its document, so it sees which cursor is in
        // effect during the refresh.
        waitCursorShown = cursor && cursor->shape() == Qt::WaitCursor;
    };
    Show(virtualFolder);
    EXPECT_TRUE(waitCursorShown);
    // The override cursor is taken away again once the refresh ends.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(QbVirtualFolderTest, CopiesStartWithoutDocumentOrResults)
{
    virtualFolder->SetSortOrder(0);
    virtualFolder->SetLimit(3);
    virtualFolder->SetID(4);
    // Never shown: nothing to show, and a copy refreshes nothing.
    TreePtr unshown(virtualFolder->Clone());
    EXPECT_TRUE(unshown->GetChildren()->empty());

    Show(virtualFolder);
    ASSERT_EQ(virtualFolder->GetChildren()->size(), 3u);
    // Deep and shallow copies alike keep the title and the sort column, order and limit. They get
    // ID -1, no document, no parked document and no results.
    for (CQbObject* copy : {virtualFolder->Clone(), virtualFolder->CloneShallow()}) {
        TreePtr owner(copy);
        auto* folderCopy = dynamic_cast<CQbVirtualFolder*>(copy);
        ASSERT_NE(folderCopy, nullptr);
        EXPECT_EQ(folderCopy->GetID(), -1);
        EXPECT_EQ(folderCopy->GetTitle(), "V");
        EXPECT_EQ(folderCopy->GetSortColumn(), 5);
        EXPECT_EQ(folderCopy->GetSortOrder(), 0);
        EXPECT_EQ(folderCopy->GetLimit(), 3);
        EXPECT_EQ(folderCopy->GetDocument(), nullptr);
        EXPECT_EQ(folderCopy->GetParkedDocument(), nullptr);
        EXPECT_TRUE(folderCopy->GetChildren()->empty());
        // Clearing the parent of a copy, as callers do, touches no document.
        copy->SetParent(nullptr);
        EXPECT_EQ(folderCopy->GetParkedDocument(), nullptr);
    }
    // The original's three results stay registered: neither making nor deleting a copy touches the
    // register.
    EXPECT_EQ(document.linkManager.GetLinks().size(), 3u);
}

TEST_F(QbVirtualFolderTest, LeavingTheTreeDropsTheResultsAndParksTheDocument)
{
    virtualFolder->SetLimit(0);
    Show(virtualFolder);
    ASSERT_EQ(virtualFolder->GetChildren()->size(), 3u);

    // DetachObjects leaves the folder unowned, so removed takes ownership and deletes it at the
    // end.
    ASSERT_TRUE(DetachObjects({virtualFolder}));
    TreePtr removed(virtualFolder);
    EXPECT_TRUE(virtualFolder->GetChildren()->empty());
    EXPECT_TRUE(document.linkManager.GetLinks().empty());
    EXPECT_EQ(virtualFolder->GetDocument(), nullptr);
    // The document is kept aside as parked, so that putting the folder back can restore it.
    EXPECT_EQ(virtualFolder->GetParkedDocument(), &document);

    // Put back (an undo): the document returns, the results only when shown.
    ASSERT_TRUE(root->InsertChild(removed.release(), nullptr));
    EXPECT_EQ(virtualFolder->GetDocument(), &document);
    EXPECT_TRUE(virtualFolder->GetChildren()->empty());
    // Refresh uses the restored document, and the default descending order gives B, C, A.
    virtualFolder->Refresh();
    EXPECT_EQ(ResultTargets(virtualFolder), (Strings {"B", "C", "A"}));
}

TEST_F(QbVirtualFolderTest, RemovingAnOriginalBreaksItsResult)
{
    Show(virtualFolder);
    ASSERT_TRUE(DetachObjects({B}));
    TreePtr removedB(B);
    // Telling the link manager about the removal breaks the one alias that pointed to B.
    EXPECT_EQ(document.linkManager.ObjectsRemoved({B}).size(), 1u);
    // The broken result keeps its place until the next refresh drops it.
    EXPECT_EQ(ResultTargets(virtualFolder), (Strings {"(not a linked alias)", "C", "A"}));
    Show(virtualFolder);
    EXPECT_EQ(ResultTargets(virtualFolder), (Strings {"C", "A"}));
}

TEST_F(QbVirtualFolderTest, AModificationKeepsTheFolderInItsDocument)
{
    Show(virtualFolder);
    // The property dialog edits a shallow copy and copies it back.
    TreePtr edited(virtualFolder->CloneShallow());
    edited->SetTitle("Latest");
    static_cast<CQbVirtualFolder*>(edited.get())->SetLimit(1);
    // The copy has no document, yet copying its title and limit leaves the folder's own document
    // in place.
    virtualFolder->CopyAttributes(edited.get());
    EXPECT_EQ(virtualFolder->GetTitle(), "Latest");
    EXPECT_EQ(virtualFolder->GetLimit(), 1);
    EXPECT_EQ(virtualFolder->GetDocument(), &document);

    // So that leaving the tree still takes the results out of the register.
    ASSERT_TRUE(DetachObjects({virtualFolder}));
    TreePtr removed(virtualFolder);
    EXPECT_TRUE(document.linkManager.GetLinks().empty());

    // Another kind gives nothing.
    CQbFolder plain("plain");
    // A source of another kind is ignored, so the title set earlier stays.
    virtualFolder->CopyAttributes(&plain);
    EXPECT_EQ(virtualFolder->GetTitle(), "Latest");
}

TEST_F(QbVirtualFolderTest, HeldResultsAreNeverDeletedUnderTheirHolder)
{
    Show(virtualFolder);
    // A copy of the pointers, to compare with the children after each refresh.
    const CQbObjectVector results = *virtualFolder->GetChildren();
    ASSERT_EQ(results.size(), 3u);
    {
        // The cut/copy buffer holds one result: the folder keeps its results.
        CScopedHolder buffer({results[1]});
        // While a result is held, a refresh keeps the same result objects, so the held pointer
        // still points at the C result.
        Show(virtualFolder);
        EXPECT_EQ(*virtualFolder->GetChildren(), results);
        EXPECT_EQ(results[1]->GetTitle(), "C");
    }
    Show(virtualFolder);
    // With the holder gone, the refresh builds new result objects.
    EXPECT_NE(*virtualFolder->GetChildren(), results);
    EXPECT_EQ(ResultTargets(virtualFolder), (Strings {"B", "C", "A"}));

    // Removing the folder while a property dialog shows a result: the
    // results stay with the folder, out of the register and unlinked.
    const CQbObjectVector current = *virtualFolder->GetChildren();
    CScopedHolder dialog({current[0]});
    ASSERT_TRUE(DetachObjects({virtualFolder}));
    TreePtr removed(virtualFolder);
    // Detaching takes every result out of the register and breaks its link, giving it the
    // broken-link title. The held results still stay as the folder's children instead of being
    // deleted.
    EXPECT_EQ(*virtualFolder->GetChildren(), current);
    EXPECT_TRUE(document.linkManager.GetLinks().empty());
    EXPECT_EQ(current[0]->GetTitle(), BROKEN_LINK_TITLE);

    // Back in the tree, the link manager checks them again.
    ASSERT_TRUE(root->InsertChild(removed.release(), nullptr));
    // Notifying the link manager of the reinsertion relinks and reregisters the three kept
    // results.
    document.linkManager.ObjectsInserted({virtualFolder}, TRUE);
    EXPECT_EQ(ResultTargets(virtualFolder), (Strings {"B", "C", "A"}));
    EXPECT_EQ(document.linkManager.GetLinks().size(), 3u);
}

TEST_F(QbVirtualFolderTest, StatusTextIsTheTitleAlone)
{
    Show(virtualFolder);
    // The title in corner brackets and a trailing space, with nothing about the number of results.
    EXPECT_EQ(virtualFolder->GetStatusText(), "「V」 ");
    EXPECT_EQ(virtualFolder->GetType(), OBJECT_TYPE_VIRTUALFOLDER);
    // An empty list counts as all virtual folders, and a null entry does not.
    EXPECT_TRUE(AreAllVirtualFolders({}));
    EXPECT_TRUE(AreAllVirtualFolders({virtualFolder}));
    EXPECT_FALSE(AreAllVirtualFolders({virtualFolder, folder}));
    EXPECT_FALSE(AreAllVirtualFolders({nullptr}));
}

TEST_F(QbVirtualFolderTest, TheFolderFollowsTheDocumentOfTheListView)
{
    Show(virtualFolder);
    ASSERT_EQ(document.linkManager.GetLinks().size(), 3u);

    // Another document's view: the results come from its tree, and the first
    // document's register lets go of the old ones.
    TreePtr otherRoot(new CQbFolder("other"));
    AddChild(otherRoot.get(), new CQbURL("D", "http://d/", "", 1, 1, 400, 0, 0));
    CFakeDocument other(otherRoot.get());
    CFakeListView otherView(&other);
    // Visiting from another document's view moves the folder to that document. Its results come
    // from that tree, and the first register is emptied.
    CQbEventVisitor toOther(&otherView, 0);
    virtualFolder->Accept(toOther);
    EXPECT_EQ(virtualFolder->GetDocument(), &other);
    EXPECT_EQ(ResultTargets(virtualFolder), (Strings {"D"}));
    EXPECT_TRUE(document.linkManager.GetLinks().empty());
    EXPECT_EQ(other.linkManager.GetLinks().size(), 1u);

    // A view without a document: no document and so no results.
    CFakeListView empty(nullptr);
    CQbEventVisitor toNone(&empty, 0);
    // A view without a document leaves the folder with none. Its results are dropped and taken out
    // of the previous document's register.
    virtualFolder->Accept(toNone);
    EXPECT_EQ(virtualFolder->GetDocument(), nullptr);
    EXPECT_TRUE(virtualFolder->GetChildren()->empty());
    EXPECT_TRUE(other.linkManager.GetLinks().empty());
}

TEST_F(QbVirtualFolderTest, WithoutADocumentRefreshDoesNothing)
{
    // The fixture's folder was never shown, so it has no document and Refresh finds nothing.
    virtualFolder->Refresh();
    EXPECT_TRUE(virtualFolder->GetChildren()->empty());
    CFakeListView empty(nullptr);
    CQbEventVisitor visitor(&empty, 0);
    virtualFolder->Accept(visitor);
    EXPECT_TRUE(virtualFolder->GetChildren()->empty());
    EXPECT_EQ(virtualFolder->GetDocument(), nullptr);

    // With no folder there are no result links.
    EXPECT_TRUE(CollectResultLinks(nullptr).empty());
}

} // namespace
