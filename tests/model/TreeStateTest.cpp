#include "model/TreeState.h"
#include "model/QbFolder.h"
#include "model/QbURL.h"

#include "NodeFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(TreeStateTest, StateGivesTheIdsOfItsFolders)
{
    CTreeState state;
    EXPECT_EQ(state.GetSelectedFolderID(), -1);
    EXPECT_TRUE(state.GetExpandedFolderIDs().empty());

    TreePtr root(new CQbFolder("root"));
    root->SetID(0);
    CQbObject* a = AddChild(root.get(), new CQbFolder("a"));
    a->SetID(4);
    CQbObject* b = AddChild(root.get(), new CQbFolder("b"));
    b->SetID(2);
    state.SetSelectedFolder(a);
    CQbObjectVector expanded {b, root.get()};
    state.SetExpandedFolders(expanded);
    expanded.push_back(a);
    EXPECT_EQ(state.GetSelectedFolderID(), 4);
    EXPECT_EQ(state.GetExpandedFolderIDs(), (IntVector {2, 0}));

    const CTreeState copy = state;
    state.SetSelectedFolder(nullptr);
    EXPECT_EQ(copy.GetSelectedFolderID(), 4);
    EXPECT_EQ(state.GetSelectedFolderID(), -1);
}

TEST(TreeStateTest, OnlyNumberedContainersCanStandInAState)
{
    CQbFolder folder("f");
    EXPECT_FALSE(IsValidTreeStateFolder(&folder));
    folder.SetID(0);
    EXPECT_TRUE(IsValidTreeStateFolder(&folder));
    CQbURL favorite("u");
    favorite.SetID(3);
    EXPECT_FALSE(IsValidTreeStateFolder(&favorite));
    EXPECT_FALSE(IsValidTreeStateFolder(nullptr));
}

} // namespace
