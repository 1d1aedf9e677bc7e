/*
 * Tests CTreeState, which holds a selected folder and a list of expanded folders and reports their
 * IDs. Also tests IsValidTreeStateFolder, which decides which nodes may appear in a state. Also
 * tests BuildTreeState, which turns saved IDs back into folders of a tree. The fixture builds one
 * numbered tree with a favorite and an unnumbered folder mixed in. This lets the cases show which
 * IDs are dropped and when the root stands in for the selection.
 */
#include "model/TreeState.h"
#include "model/QbFolder.h"
#include "model/QbURL.h"

#include "NodeFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(TreeStateTest, StateGivesTheIdsOfItsFolders)
{
    CTreeState state;
    // An empty state reports -1 for the selection.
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
    // This push after SetExpandedFolders does not reach the state, so the state keeps its own
    // list. The IDs come back in the order given, {2, 0}, and are not sorted.
    expanded.push_back(a);
    EXPECT_EQ(state.GetSelectedFolderID(), 4);
    EXPECT_EQ(state.GetExpandedFolderIDs(), (IntVector {2, 0}));

    // The copy keeps its selection after the original is cleared.
    const CTreeState copy = state;
    state.SetSelectedFolder(nullptr);
    EXPECT_EQ(copy.GetSelectedFolderID(), 4);
    EXPECT_EQ(state.GetSelectedFolderID(), -1);
}

TEST(TreeStateTest, OnlyNumberedContainersCanStandInAState)
{
    CQbFolder folder("f");
    // A folder whose ID was never set is refused, while ID 0 is accepted. A favorite is refused
    // even with an ID, and so is null.
    EXPECT_FALSE(IsValidTreeStateFolder(&folder));
    folder.SetID(0);
    EXPECT_TRUE(IsValidTreeStateFolder(&folder));
    CQbURL favorite("u");
    favorite.SetID(3);
    EXPECT_FALSE(IsValidTreeStateFolder(&favorite));
    EXPECT_FALSE(IsValidTreeStateFolder(nullptr));
}

// root 0: folder 5 (url 6), url 8, folder 9, folder without ID
class BuildTreeStateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        root->SetID(0);
        folder5 = AddChild(root.get(), new CQbFolder("f5"));
        folder5->SetID(5);
        // AddChild returns the child, so its ID can be set in the same statement.
        AddChild(folder5, new CQbURL("u6"))->SetID(6);
        AddChild(root.get(), new CQbURL("u8"))->SetID(8);
        folder9 = AddChild(root.get(), new CQbFolder("f9"));
        folder9->SetID(9);
        // This folder has no ID, so no saved number can select or expand it.
        AddChild(root.get(), new CQbFolder("unnumbered"));
    }

    TreePtr root {new CQbFolder("root")};
    CQbObject* folder5 = nullptr;
    CQbObject* folder9 = nullptr;
};

TEST_F(BuildTreeStateTest, SelectionAndExpansionComeFromNumberedFolders)
{
    struct Case
    {
        std::int32_t selected;
        IntVector expanded;
        std::int32_t expectedSelected;
        IntVector expectedExpanded;
    };
    // Across the cases, IDs that are unknown (99), negative, or of favorites are dropped from the
    // expanded list. Duplicates and order are kept, as {9, 9} shows.
    const Case cases[] = {
        {5, {0, 99}, 5, {0}},
        // 6 and 8 are favorites: the root stands in for the selection.
        {6, {9, 5}, 0, {9, 5}},
        {8, {5, 8, 9}, 0, {5, 9}},
        // A negative selection selects the root as well.
        {-1, {9}, 0, {9}},
        {9, {-1, 9, 9}, 9, {9, 9}},
        // Without an expanded folder there is no state, selection included.
        {5, {99, 8, -1}, -1, {}},
        {5, {}, -1, {}},
    };
    for (const Case& c : cases) {
        const CTreeState state = BuildTreeState({root.get()}, c.selected, c.expanded);
        EXPECT_EQ(state.GetSelectedFolderID(), c.expectedSelected) << c.selected;
        EXPECT_EQ(state.GetExpandedFolderIDs(), c.expectedExpanded) << c.selected;
    }
}

TEST_F(BuildTreeStateTest, OnlyASingleRootGivesAState)
{
    TreePtr second(new CQbFolder("second"));
    second->SetID(1);
    // Two roots, an empty root list, or a null root all give an empty state.
    EXPECT_EQ(BuildTreeState({root.get(), second.get()}, 0, {0}).selectedFolder, nullptr);
    EXPECT_TRUE(BuildTreeState({}, 0, {0}).expandedFolders.empty());
    EXPECT_EQ(BuildTreeState({nullptr}, 0, {0}).selectedFolder, nullptr);

    // Any single root works, not only one numbered 0.
    const CTreeState state = BuildTreeState({second.get()}, 1, {1});
    EXPECT_EQ(state.selectedFolder, second.get());
    EXPECT_EQ(state.expandedFolders, (CQbObjectVector {second.get()}));
}

} // namespace
