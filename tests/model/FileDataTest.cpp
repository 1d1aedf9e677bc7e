/*
 * Checks CQbFileData's line format and its load rules. A save writes a header made of the root
 * count, the selected folder ID, the expanded folder IDs and "_", then each root's records. A load
 * reads this back, rebuilds the trees and turns the stored IDs into a CTreeState found among the
 * loaded folders. Flags renumber IDs on save, or resolve aliases and clear IDs on load, and a load
 * that runs out of lines throws and leaves the data empty. The fixture tree is root 0 holding
 * folder 1, which holds favorite 2 and folder 3, plus an alias whose stored original ID is 2.
 */
#include "model/NodeLists.h"
#include "model/QbFileData.h"
#include "model/QbFolder.h"
#include "model/QbLink.h"
#include "model/QbURL.h"
#include "platform/streams/CArchiveException.h"

#include "MemoryLineStream.h"
#include "NodeFixture.h"

#include <gtest/gtest.h>

namespace {

// The roots a load hands out, owned by the test.
struct LoadedRoots
{
    // Wraps each loaded root in a TreePtr so it is destroyed when the test ends.
    explicit LoadedRoots(const CQbObjectVector& nodes)
    {
        for (CQbObject* node : nodes)
            owned.emplace_back(node);
    }
    std::vector<TreePtr> owned;
};

// root 0: folder 1 (favorite 2, folder 3), alias of 2
class FileDataTest : public testing::Test
{
protected:
    void SetUp() override
    {
        root->SetID(0);
        folder1 = AddChild(root.get(), new CQbFolder("f1", "", "", 1, 1));
        folder1->SetID(1);
        favorite2 = AddChild(folder1, new CQbURL("u2", "http://u/", "", 1, 1));
        favorite2->SetID(2);
        folder3 = AddChild(folder1, new CQbFolder("f3", "", "", 1, 1));
        folder3->SetID(3);
        alias = AddChild(root.get(), new CQbLink("a", "", "", 1, 1));
        alias->SetID(4);
        // Only the ID is stored; the alias has no original pointer until links are resolved.
        alias->SetOriginalID(2);
    }

    TreePtr root {new CQbFolder("root", "", "", 1, 1)};
    CQbObject* folder1 = nullptr;
    CQbObject* favorite2 = nullptr;
    CQbObject* folder3 = nullptr;
    CQbLink* alias = nullptr;
};

TEST_F(FileDataTest, HeaderCarriesTheRootCountAndTheTreeState)
{
    CTreeState state;
    state.SetSelectedFolder(folder3);
    // The expanded IDs are written in the order given here, 0,3,1, not in tree order.
    state.SetExpandedFolders({root.get(), folder3, folder1});
    CQbFileData data({root.get()}, state);
    CMemoryLineStream stream;
    EXPECT_TRUE(data.Save(stream));
    const Lines header(stream.lines.begin(), stream.lines.begin() + 4);
    EXPECT_EQ(header,
        (Lines {"ROOTOBJECTCOUNT:1", "SELECTEDFOLDERID:3", "EXPANDEDFOLDERIDS:0,3,1", "_"}));
    // The first record follows the header; TYPE:2 is the folder type, as the loads further down
    // read it.
    EXPECT_EQ(stream.lines[4], "TYPE:2");

    CQbFileData loaded({}, CTreeState());
    CMemoryLineStream input(stream.lines);
    EXPECT_TRUE(loaded.Load(input));
    LoadedRoots owner(loaded.roots);
    ASSERT_EQ(loaded.roots.size(), 1u);
    EXPECT_TRUE(loaded.roots[0]->DeepEquals(root.get()));
    EXPECT_EQ(loaded.treeState.GetSelectedFolderID(), 3);
    EXPECT_EQ(loaded.treeState.GetExpandedFolderIDs(), (IntVector {0, 3, 1}));
    // Nothing is left over: the header and every record were consumed.
    EXPECT_TRUE(input.Unread().empty());
}

TEST_F(FileDataTest, EmptyStateWritesNoExpandedLineAndNoRootsWriteNothing)
{
    CQbFileData data({root.get()}, CTreeState());
    CMemoryLineStream stream;
    EXPECT_TRUE(data.Save(stream));
    // With no selection the ID is written as -1, and with nothing expanded the EXPANDEDFOLDERIDS
    // line is left out.
    EXPECT_EQ(Lines(stream.lines.begin(), stream.lines.begin() + 3),
        (Lines {"ROOTOBJECTCOUNT:1", "SELECTEDFOLDERID:-1", "_"}));

    CQbFileData empty({}, CTreeState());
    CMemoryLineStream nothing;
    // With no roots, Save reports false and writes no header at all.
    EXPECT_FALSE(empty.Save(nothing));
    EXPECT_TRUE(nothing.lines.empty());
}

TEST_F(FileDataTest, RenumberingOnSaveNumbersEachRootFromZero)
{
    TreePtr second(new CQbFolder("second", "", "", 1, 1));
    second->SetID(50);
    AddChild(second.get(), new CQbURL("x", "", "", 1, 1))->SetID(70);
    folder1->SetID(10);
    favorite2->SetID(20);
    alias->SetOriginal(favorite2);
    alias->SetLinked(true);
    CQbFileData data({root.get(), second.get()}, CTreeState());
    data.renumberOnSave = TRUE;
    CMemoryLineStream stream;
    EXPECT_TRUE(data.Save(stream));
    // IDs are handed out in traversal order from 0 for each root. In the first root, folder1 goes
    // from 10 to 1, favorite2 from 20 to 2, folder3 stays 3 and the alias stays 4. In the second
    // root, 50 becomes 0 and its child 70 becomes 1. The alias's original ID follows its original
    // to 2.
    EXPECT_EQ(folder1->GetID(), 1);
    EXPECT_EQ(favorite2->GetID(), 2);
    EXPECT_EQ(alias->GetID(), 4);
    EXPECT_EQ(alias->GetOriginalID(), 2);
    EXPECT_EQ(second->GetID(), 0);
    EXPECT_EQ(second->GetChildren()->at(0)->GetID(), 1);
}

TEST_F(FileDataTest, SeveralRootsLoadWithoutATreeState)
{
    // The TYPE:9 record yields no root, so three announced roots load as two, and with these
    // several roots the selection and expansion are not restored.
    CMemoryLineStream stream({"ROOTOBJECTCOUNT:3", "SELECTEDFOLDERID:0", "EXPANDEDFOLDERIDS:0", "_",
        "TYPE:2", "ID:0", "_", "TYPE:9", "_", "TYPE:1", "ID:1", "_"});
    CQbFileData data({}, CTreeState());
    EXPECT_TRUE(data.Load(stream));
    LoadedRoots owner(data.roots);
    ASSERT_EQ(data.roots.size(), 2u);
    EXPECT_EQ(data.roots[0]->GetType(), OBJECT_TYPE_FOLDER);
    EXPECT_EQ(data.roots[1]->GetType(), OBJECT_TYPE_URL);
    EXPECT_EQ(data.treeState.selectedFolder, nullptr);
    EXPECT_TRUE(data.treeState.expandedFolders.empty());
}

TEST_F(FileDataTest, TreeStateIsRestoredOnlyFromFoldersOfTheFile)
{
    struct Case
    {
        Lines header;
        std::int32_t selected;
        IntVector expanded;
    };
    const Case cases[] = {
        // Empty fields are dropped; a blank one reads as 0, the root.
        {{"SELECTEDFOLDERID:3", "EXPANDEDFOLDERIDS: \t1,,3,,\t"}, 3, {1, 3}},
        {{"SELECTEDFOLDERID:3", "EXPANDEDFOLDERIDS:1, ,3"}, 3, {1, 0, 3}},
        // A favorite cannot be selected: the root stands in.
        {{"SELECTEDFOLDERID:2", "EXPANDEDFOLDERIDS:1"}, 0, {1}},
        // A selection without any expanded folder is not restored.
        {{"SELECTEDFOLDERID:3"}, -1, {}},
        {{"SELECTEDFOLDERID:3", "EXPANDEDFOLDERIDS:2,99"}, -1, {}},
        // The later line wins.
        {{"EXPANDEDFOLDERIDS:1", "SELECTEDFOLDERID:1", "EXPANDEDFOLDERIDS:3", "SELECTEDFOLDERID:3"},
            3, {3}},
    };
    CQbFileData source({root.get()}, CTreeState());
    CMemoryLineStream saved;
    source.Save(saved);
    // Skips the three header lines an empty state writes (ROOTOBJECTCOUNT, SELECTEDFOLDERID:-1 and
    // "_"), keeping only the records.
    const Lines records(saved.lines.begin() + 3, saved.lines.end());
    for (const Case& c : cases) {
        // Each case gets its own header lines between the count line and "_".
        Lines lines {"ROOTOBJECTCOUNT:1"};
        lines.insert(lines.end(), c.header.begin(), c.header.end());
        lines.push_back("_");
        lines.insert(lines.end(), records.begin(), records.end());
        CMemoryLineStream stream(lines);
        CQbFileData data({}, CTreeState());
        EXPECT_TRUE(data.Load(stream));
        LoadedRoots owner(data.roots);
        // The last header line is the failure message, so a failing case can be told apart.
        EXPECT_EQ(data.treeState.GetSelectedFolderID(), c.selected) << c.header.back();
        EXPECT_EQ(data.treeState.GetExpandedFolderIDs(), c.expanded) << c.header.back();
    }
}

TEST_F(FileDataTest, TwinFolderIdsRestoreTheFirstInTraversalOrder)
{
    // root 0: folder 5 (folder 7), folder 7, folder 5
    CMemoryLineStream stream(
        {"ROOTOBJECTCOUNT:1", "SELECTEDFOLDERID:5", "EXPANDEDFOLDERIDS:7,5", "_", "TYPE:2", "ID:0",
            "COUNT:3", "_", "TYPE:2", "ID:5", "TITLE:a", "COUNT:1", "_", "TYPE:2", "ID:7",
            "TITLE:b", "_", "TYPE:2", "ID:7", "TITLE:c", "_", "TYPE:2", "ID:5", "TITLE:d", "_"});
    // Traversal order is root, a (ID 5), b (ID 7, a's only child by COUNT:1), c (ID 7), d (ID 5).
    // The first 5 met is a and the first 7 is b, hence a is selected and b then a are expanded.
    CQbFileData data({}, CTreeState());
    EXPECT_TRUE(data.Load(stream));
    LoadedRoots owner(data.roots);
    ASSERT_NE(data.treeState.selectedFolder, nullptr);
    EXPECT_EQ(data.treeState.selectedFolder->GetTitle(), "a");
    ASSERT_EQ(data.treeState.expandedFolders.size(), 2u);
    EXPECT_EQ(data.treeState.expandedFolders[0]->GetTitle(), "b");
    EXPECT_EQ(data.treeState.expandedFolders[1]->GetTitle(), "a");
    // The same state found by walking the loaded tree.
    const CTreeState walked = BuildTreeState(data.roots, 5, {7, 5});
    EXPECT_EQ(walked.selectedFolder, data.treeState.selectedFolder);
    EXPECT_EQ(walked.expandedFolders, data.treeState.expandedFolders);
}

TEST_F(FileDataTest, PastedNodesResolveTheirAliasesByTheFilesIdsThenLoseThem)
{
    CQbFileData source({root.get()}, CTreeState());
    CMemoryLineStream saved;
    source.Save(saved);

    CQbFileData plain({}, CTreeState());
    CMemoryLineStream first(saved.lines);
    // Without the flags, the alias stays unlinked and the IDs are kept as stored.
    plain.Load(first);
    LoadedRoots plainOwner(plain.roots);
    auto* plainAlias = dynamic_cast<CQbLink*>(plain.roots[0]->GetChildren()->at(1));
    ASSERT_NE(plainAlias, nullptr);
    EXPECT_FALSE(plainAlias->IsLinked());
    EXPECT_EQ(plain.roots[0]->GetID(), 0);

    CQbFileData pasted({}, CTreeState());
    pasted.resolveLinksOnLoad = TRUE;
    // Resolving matches stored original IDs against the IDs read from this file, and only
    // afterwards are all IDs cleared to -1.
    pasted.clearIdsOnLoad = TRUE;
    CMemoryLineStream second(saved.lines);
    EXPECT_TRUE(pasted.Load(second));
    LoadedRoots owner(pasted.roots);
    CQbObject* copy = pasted.roots[0];
    auto* copyAlias = dynamic_cast<CQbLink*>(copy->GetChildren()->at(1));
    ASSERT_NE(copyAlias, nullptr);
    EXPECT_TRUE(copyAlias->IsLinked());
    // The copy's alias points into the copy: its first folder, then that folder's favorite.
    EXPECT_EQ(copyAlias->GetOriginal(), copy->GetChildren()->at(0)->GetChildren()->at(0));
    for (CQbObject* node : GetObjectAndDescendants(copy))
        EXPECT_EQ(node->GetID(), -1);
    EXPECT_EQ(pasted.treeState.selectedFolder, nullptr);
}

TEST_F(FileDataTest, LoadThatRunsOutOfRecordsKeepsNothing)
{
    CQbFileData source({root.get()}, CTreeState());
    CMemoryLineStream saved;
    source.Save(saved);
    Lines lines = saved.lines;
    // The header now announces two roots while the records of only one follow.
    lines[0] = "ROOTOBJECTCOUNT:2";
    CMemoryLineStream stream(lines);
    // The data starts out holding a node, so the test shows that a failed load drops what was
    // there before.
    CQbFileData data({favorite2}, CTreeState());
    try {
        data.Load(stream);
        ADD_FAILURE() << "loaded a missing record";
    } catch (const CArchiveException& error) {
        EXPECT_EQ(error.m_cause, CArchiveException::endOfFile);
    }
    EXPECT_TRUE(data.roots.empty());
    EXPECT_FALSE(data.HasObjects());

    CMemoryLineStream noHeaderEnd({"ROOTOBJECTCOUNT:1"});
    // A header that never reaches its "_" line also throws.
    EXPECT_THROW(data.Load(noHeaderEnd), CArchiveException);
}

} // namespace
