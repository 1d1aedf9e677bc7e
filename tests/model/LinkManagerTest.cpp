#include "model/LinkManager.h"
#include "model/QbFolder.h"
#include "model/QbLink.h"
#include "model/QbURL.h"

#include "NodeFixture.h"

#include <gtest/gtest.h>

namespace {

// A loaded document: aliases know only the ID of their original.
class ResolveLinksTest : public testing::Test
{
protected:
    CQbLink* StoredAlias(CQbObject* folder, std::int32_t originalID, const char* title = "own")
    {
        CQbLink* link = AddChild(folder, new CQbLink(title));
        link->SetOriginalID(originalID);
        return link;
    }

    TreePtr root {new CQbFolder("root")};
};

TEST_F(ResolveLinksTest, AliasFindsTheFirstNodeWithItsStoredId)
{
    CQbObject* folder = AddChild(root.get(), new CQbFolder("folder"));
    folder->SetID(7);
    CQbObject* twin = AddChild(root.get(), new CQbURL("twin"));
    twin->SetID(7);
    CQbLink* alias = StoredAlias(root.get(), 7);
    CQbLink* missing = StoredAlias(root.get(), 99);

    ResolveLinks(root.get());
    EXPECT_TRUE(alias->IsLinked());
    EXPECT_EQ(alias->GetOriginal(), folder);
    EXPECT_FALSE(alias->IsTargetLeaf());
    EXPECT_EQ(alias->GetTitle(), "folder");
    // Nothing found: unresolved, and the stored ID is kept to be written again.
    EXPECT_FALSE(missing->IsLinked());
    EXPECT_EQ(missing->GetOriginal(), nullptr);
    EXPECT_EQ(missing->GetOriginalID(), 99);
    EXPECT_EQ(missing->GetTitle(), "own");
}

TEST_F(ResolveLinksTest, AliasesNeverStandForAliases)
{
    // A damaged file: an alias that names its own ID, two aliases naming
    // each other, and an alias whose ID a favorite shares later on.
    CQbLink* self = StoredAlias(root.get(), 3, "self");
    self->SetID(3);
    CQbLink* ping = StoredAlias(root.get(), 5, "ping");
    ping->SetID(4);
    CQbLink* pong = StoredAlias(root.get(), 4, "pong");
    pong->SetID(5);
    CQbLink* first = StoredAlias(root.get(), 6, "first");
    first->SetID(6);
    CQbObject* favorite = AddChild(root.get(), new CQbURL("favorite"));
    favorite->SetID(6);
    CQbLink* follower = StoredAlias(root.get(), 6);

    ResolveLinks({root.get()});
    for (CQbLink* link : {self, ping, pong}) {
        EXPECT_FALSE(link->IsLinked()) << link->GetTitle().GetString();
        EXPECT_EQ(link->GetOriginal(), nullptr);
        // Look-ups end at the alias's own fields instead of going round.
        EXPECT_EQ(link->GetTarget(), nullptr);
    }
    EXPECT_EQ(self->GetTitle(), "self");
    EXPECT_EQ(ping->GetDisplayTitle(), "ping");
    // The favorite comes after the alias with the same ID and still wins.
    EXPECT_EQ(first->GetOriginal(), favorite);
    EXPECT_EQ(follower->GetOriginal(), favorite);
    EXPECT_EQ(follower->GetTitle(), "favorite");
}

TEST_F(ResolveLinksTest, AnAliasAimedAtAnAliasIsNeverLinked)
{
    CQbObject* favorite = AddChild(root.get(), new CQbURL("favorite"));
    CQbLink* target = AddChild(root.get(), new CQbLink("target"));
    target->SetOriginal(favorite);
    CQbLink* chained = AddChild(root.get(), new CQbLink("chained"));
    chained->SetOriginal(target);
    chained->SetLinked(true);
    CQbLink* self = AddChild(root.get(), new CQbLink("self"));
    self->SetOriginal(self);

    CLinkManager manager(root.get());
    manager.ObjectsInserted({chained, self}, TRUE);
    EXPECT_FALSE(chained->IsLinked());
    EXPECT_FALSE(self->IsLinked());
    EXPECT_EQ(chained->GetOriginal(), nullptr);

    chained->SetOriginal(target);
    EXPECT_EQ(chained->CheckOriginalInTree(root.get()), 5);
    EXPECT_FALSE(chained->IsLinked());
    EXPECT_EQ(chained->GetOriginal(), nullptr);
}

TEST_F(ResolveLinksTest, AliasesWithoutAMatchingIdAreOnlyValidated)
{
    // No stored ID, or one that names no node: the alias keeps its aim when
    // that lies in the tree and loses it otherwise.
    for (std::int32_t storedID : {-1, 99}) {
        TreePtr tree(new CQbFolder("root"));
        CQbObject* favorite = AddChild(tree.get(), new CQbURL("favorite"));
        favorite->SetID(1);
        CQbLink* present = AddChild(tree.get(), new CQbLink("present"));
        present->SetOriginal(favorite);
        present->SetOriginalID(storedID);
        CQbURL outside("outside");
        CQbLink* absent = AddChild(tree.get(), new CQbLink("absent"));
        absent->SetOriginal(&outside);
        absent->SetOriginalID(storedID);
        absent->SetLinked(true);

        ResolveLinks(tree.get());
        EXPECT_TRUE(present->IsLinked()) << storedID;
        EXPECT_EQ(present->GetOriginal(), favorite) << storedID;
        EXPECT_EQ(present->GetOriginalID(), storedID);
        EXPECT_FALSE(absent->IsLinked()) << storedID;
        EXPECT_EQ(absent->GetOriginal(), nullptr) << storedID;
        EXPECT_EQ(absent->GetOriginalID(), storedID);
    }
}

// A document with favorites A and B, folder F holding favorite C; aliases
// of A (two), of C and of B, registered by Rebuild.
class LinkManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        A = AddChild(root.get(), new CQbURL("A"));
        A->SetID(1);
        B = AddChild(root.get(), new CQbURL("B"));
        B->SetID(2);
        F = AddChild(root.get(), new CQbFolder("F"));
        C = AddChild(F, new CQbURL("C"));
        C->SetID(3);
        toA1 = Stored(root.get(), 1);
        toA2 = Stored(root.get(), 1);
        toC = Stored(root.get(), 3);
        insideToB = Stored(F, 2);
        manager.Rebuild();
    }

    CQbLink* Stored(CQbObject* folder, std::int32_t originalID)
    {
        CQbLink* link = AddChild(folder, new CQbLink(BROKEN_LINK_TITLE));
        link->SetOriginalID(originalID);
        return link;
    }

    TreePtr root {new CQbFolder("root")};
    CLinkManager manager {root.get()};
    CQbObject* A = nullptr;
    CQbObject* B = nullptr;
    CQbObject* F = nullptr;
    CQbObject* C = nullptr;
    CQbLink* toA1 = nullptr;
    CQbLink* toA2 = nullptr;
    CQbLink* toC = nullptr;
    CQbLink* insideToB = nullptr;
};

TEST_F(LinkManagerTest, RebuildResolvesAndRegistersInTraversalOrder)
{
    EXPECT_EQ(manager.GetLinks(), (CQbLinkVector {insideToB, toA1, toA2, toC}));
    for (CQbLink* link : manager.GetLinks())
        EXPECT_TRUE(link->IsLinked());
    EXPECT_EQ(manager.GetLinksTo(A), (CQbLinkVector {toA2, toA1}));
    // An alias asks for its target's aliases.
    EXPECT_EQ(manager.GetLinksTo(toA1), (CQbLinkVector {toA2, toA1}));
    EXPECT_TRUE(manager.GetLinksTo(F).empty());
    CQbLink loose;
    EXPECT_TRUE(manager.GetLinksTo(&loose).empty());
}

TEST_F(LinkManagerTest, RemovingAFavoriteBreaksItsAliasesAndUndoRepairsThem)
{
    ASSERT_TRUE(root->RemoveChildren({A}));
    EXPECT_EQ(manager.ObjectsRemoved({A}), (CQbLinkVector {toA2, toA1}));
    EXPECT_FALSE(toA1->IsLinked());
    EXPECT_FALSE(toA2->IsLinked());
    // The pointer stays for the undo.
    EXPECT_EQ(toA1->GetOriginal(), A);
    EXPECT_EQ(toA1->GetTitle(), BROKEN_LINK_TITLE);
    EXPECT_TRUE(toC->IsLinked());

    ASSERT_TRUE(root->InsertChild(A, B));
    EXPECT_EQ(manager.ObjectsInserted({A}, TRUE), (CQbLinkVector {toA2, toA1}));
    EXPECT_TRUE(toA1->IsLinked());
    EXPECT_TRUE(toA2->IsLinked());
    EXPECT_EQ(toA1->GetTitle(), "A");
}

TEST_F(LinkManagerTest, RemovingAFolderCoversEverythingInside)
{
    ASSERT_TRUE(root->RemoveChildren({F}));
    EXPECT_EQ(manager.ObjectsRemoved({F}), (CQbLinkVector {toC}));
    EXPECT_FALSE(toC->IsLinked());
    // The alias inside left with the folder: unregistered, still linked.
    EXPECT_EQ(manager.GetLinks(), (CQbLinkVector {toA1, toA2, toC}));
    EXPECT_TRUE(insideToB->IsLinked());

    ASSERT_TRUE(root->InsertChild(F, nullptr));
    EXPECT_EQ(manager.ObjectsInserted({F}, TRUE), (CQbLinkVector {toC}));
    EXPECT_EQ(manager.GetLinks(), (CQbLinkVector {toA1, toA2, toC, insideToB}));
    EXPECT_TRUE(toC->IsLinked());
    EXPECT_TRUE(insideToB->IsLinked());
}

TEST_F(LinkManagerTest, InsertedAliasesStayLinkedOnlyToNodesOfTheDocument)
{
    CQbURL outside("outside");
    CQbLink* foreign = AddChild(root.get(), new CQbLink(BROKEN_LINK_TITLE));
    foreign->SetOriginal(&outside);
    foreign->SetLinked(true);
    CQbLink* local = AddChild(root.get(), new CQbLink(BROKEN_LINK_TITLE));
    local->SetOriginal(B);

    EXPECT_TRUE(manager.ObjectsInserted({foreign, local}, TRUE).empty());
    EXPECT_FALSE(foreign->IsLinked());
    EXPECT_EQ(foreign->GetOriginal(), nullptr);
    EXPECT_TRUE(local->IsLinked());
    EXPECT_EQ(manager.GetLinksTo(B), (CQbLinkVector {local, insideToB}));

    // Without resolving, the links are registered as they are.
    CQbLink* kept = AddChild(root.get(), new CQbLink(BROKEN_LINK_TITLE));
    kept->SetOriginal(&outside);
    kept->SetLinked(true);
    manager.ObjectsInserted({kept}, FALSE);
    EXPECT_TRUE(kept->IsLinked());
    EXPECT_EQ(manager.GetLinks().back(), kept);

    // Removing an alias twice takes out one registration each time; an
    // unregistered one is skipped.
    manager.ObjectsInserted({kept}, FALSE);
    manager.ObjectsRemoved({kept, foreign});
    EXPECT_EQ(manager.GetLinks().back(), kept);
    manager.ObjectsRemoved({kept});
    EXPECT_NE(manager.GetLinks().back(), kept);
    EXPECT_TRUE(kept->IsLinked());
}

TEST_F(LinkManagerTest, CollectLinksFindsAliasesBelowTheNodes)
{
    EXPECT_EQ(CollectLinks(F), (CQbLinkVector {insideToB}));
    EXPECT_EQ(CollectLinks({toC, F, toC}), (CQbLinkVector {toC, insideToB}));
    EXPECT_TRUE(CollectLinks(A).empty());
}

} // namespace
