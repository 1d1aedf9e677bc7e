/*
 * Tests reading and writing the document's line data: which paths count as the archive form, what
 * a new document holds, and how only the first root folder and its tree state are kept. It also
 * covers refusing data without a root folder, repairing duplicate IDs on load, and renumbering on
 * save. All data goes through CMemoryLineStream in memory. The fixture turns the global RenumberID
 * setting off for every test and restores it afterwards, because that setting decides whether
 * SaveData renumbers the tree.
 */
#include "document/QuibelDoc.h"
#include "model/LinkManager.h"
#include "model/NodeLists.h"
#include "model/ObjectSelection.h"
#include "model/QbLink.h"

#include "DocumentFixture.h"
#include "model/MemoryLineStream.h"

#include <algorithm>

namespace {

class DocumentDataTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The old value is restored in TearDown, so a test that switches renumbering on cannot
        // change the setting for the tests after it.
        savedRenumber = CQuibelConfig::Instance().RenumberID;
        CQuibelConfig::Instance().RenumberID = FALSE;
    }
    void TearDown() override
    {
        CQuibelConfig::Instance().RenumberID = savedRenumber;
        DocumentTest::TearDown();
    }

    // Lists the root's ID first, then its descendants in tree order, the order every expected
    // vector below follows.
    static std::vector<std::int32_t> IDs(CQbObject* root)
    {
        std::vector<std::int32_t> ids;
        for (const CQbObject* node : GetObjectAndDescendants(root))
            ids.push_back(node->GetID());
        return ids;
    }

private:
    BOOL savedRenumber = FALSE;
};

// Only the last extension counts, in any letter case; a folder named like an archive, a longer
// extension and an empty path are all the text form.
TEST(DocumentFileFormTest, OnlyTheQbdExtensionInAnyCaseIsTheArchiveForm)
{
    struct
    {
        const char* path;
        BOOL archive;
    } cases[] = {
        {"/data/a.qbd", TRUE},
        {"/data/a.QBD", TRUE},
        {"/data/a.Qbd", TRUE},
        {"a.b.qbd", TRUE},
        {"/data/a.qbt", FALSE},
        {"/data/a.txt", FALSE},
        {"/data/a", FALSE},
        {"/data/a.qbd.bak", FALSE},
        {"/data.qbd/a", FALSE},
        {"/data/a.qbdx", FALSE},
        {"", FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQuibelDoc::IsBinaryDataFile(c.path), c.archive) << c.path;
}

TEST_F(DocumentDataTest, ANewDocumentHoldsTheRootFolderAlone)
{
    CQuibelDoc doc;
    // The new root has no children and holds ID 0; -1 stands for no selected folder.
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(Shape(doc.GetRoot()), "ブックマーク()");
    EXPECT_EQ(doc.GetRoot()->GetID(), 0);
    EXPECT_EQ(doc.GetTreeState().GetSelectedFolderID(), -1);
}

TEST_F(DocumentDataTest, OnlyTheFirstRootFolderBecomesTheTree)
{
    // Each record ends with "_". The header declares two roots, the first with one child F, and
    // the second root is not part of the result.
    CMemoryLineStream stream({"ROOTOBJECTCOUNT:2", "SELECTEDFOLDERID:1", "_", //
        "TYPE:2", "ID:0", "TITLE:first", "COUNT:1", "_", //
        "TYPE:2", "ID:1", "TITLE:F", "_", //
        "TYPE:2", "ID:0", "TITLE:second", "_"});
    CQuibelDoc doc;
    ASSERT_TRUE(doc.LoadData(stream));
    EXPECT_EQ(Shape(doc.GetRoot()), "first(F())");
    // A tree state is kept for a single root only.
    EXPECT_EQ(doc.GetTreeState().GetSelectedFolderID(), -1);
}

TEST_F(DocumentDataTest, DataWithoutARootFolderMakesNoDocument)
{
    // No root at all, a favorite as the only root, and an unknown type: each must fail.
    const Lines cases[] = {
        {"ROOTOBJECTCOUNT:0", "_"},
        {"ROOTOBJECTCOUNT:1", "_", "TYPE:1", "ID:0", "TITLE:a favorite", "_"},
        {"ROOTOBJECTCOUNT:1", "_", "TYPE:99", "ID:0", "_"},
    };
    for (const Lines& lines : cases) {
        CMemoryLineStream stream(lines);
        CQuibelDoc doc;
        // lines[2] labels each failing case with its first record line.
        EXPECT_FALSE(doc.LoadData(stream)) << lines[2];
        EXPECT_EQ(doc.GetRoot(), nullptr);
    }
    // A document that has no root refuses to save and writes nothing.
    CQuibelDoc empty;
    CMemoryLineStream out;
    EXPECT_FALSE(empty.SaveData(out));
    EXPECT_TRUE(out.lines.empty());
}

// root: F (ID 1), G (ID 1 again), u (ID 2), w (ID 2 again), an alias of ID
// 2 and a node without ID; F is the selected folder.
const Lines kDuplicateIDs = {"ROOTOBJECTCOUNT:1", "SELECTEDFOLDERID:1", "EXPANDEDFOLDERIDS:0,1",
    "_", "TYPE:2", "ID:0", "TITLE:root", "COUNT:6", "_", //
    "TYPE:2", "ID:1", "TITLE:F", "_", //
    "TYPE:2", "ID:1", "TITLE:G", "_", //
    "TYPE:1", "ID:2", "TITLE:u", "URL:http://u/", "_", //
    "TYPE:1", "ID:2", "TITLE:w", "URL:http://w/", "_", //
    "TYPE:3", "ID:3", "ORIGINALID:2", "_", //
    "TYPE:1", "TITLE:n", "_"};

// What a load resolved, by title: the alias's original, the selected folder and the expanded
// folders.
struct CLoaded
{
    std::string alias;
    std::string selected;
    std::vector<std::string> expanded;
};

// With several aliases the last one in tree order would win; an unresolved alias or a missing
// selection gives an empty string.
CLoaded Describe(const CQuibelDoc& doc)
{
    CLoaded loaded;
    for (CQbObject* node : GetDescendants(doc.GetRoot())) {
        if (const CQbLink* alias = dynamic_cast<const CQbLink*>(node))
            loaded.alias = alias->GetOriginal() ? Text(alias->GetOriginal()->GetTitle()) : "";
    }
    const CTreeState state = doc.GetTreeState();
    loaded.selected = state.selectedFolder ? Text(state.selectedFolder->GetTitle()) : "";
    for (const CQbObject* folder : state.expandedFolders)
        loaded.expanded.push_back(Text(folder->GetTitle()));
    return loaded;
}

TEST_F(DocumentDataTest, LaterHoldersOfAnIDTakeFreshOnesSoNothingReAimsAfterASave)
{
    CQuibelDoc doc;
    CMemoryLineStream stream(kDuplicateIDs);
    ASSERT_TRUE(doc.LoadData(stream));
    CQbObject* root = doc.GetRoot();
    // The highest ID read is 3, so later holders of a taken ID and the node without one get 4, 5
    // and 6 in tree order: G 4, w 5, n 6. The first holders, F and u, keep 1 and 2.
    EXPECT_EQ(IDs(root), (std::vector<std::int32_t> {0, 1, 4, 2, 5, 3, 6}));
    CLoaded loaded = Describe(doc);
    EXPECT_EQ(loaded.alias, "u");
    EXPECT_EQ(loaded.selected, "F");
    EXPECT_EQ(loaded.expanded, (std::vector<std::string> {"root", "F"}));

    // The later holders now come first: saved with their old IDs, they
    // would be found in place of the first ones.
    const CQbObjectVector& children = *root->GetChildren();
    // G and w, the renumbered duplicates, are moved in front of F. The alias shows under its
    // original's title, u.
    doc.Move(&doc, {children[1], children[3]}, CObjectSelection(root, children[0]));
    ASSERT_EQ(ChildTitles(root), (Strings {"G", "w", "F", "u", "u", "n"}));
    CMemoryLineStream saved;
    ASSERT_TRUE(doc.SaveData(saved));
    CQuibelDoc reloaded;
    // Rewinds the stream so the new document reads the saved lines from the start.
    saved.next = 0;
    ASSERT_TRUE(reloaded.LoadData(saved));
    loaded = Describe(reloaded);
    EXPECT_EQ(loaded.alias, "u");
    EXPECT_EQ(loaded.selected, "F");
    EXPECT_EQ(loaded.expanded, (std::vector<std::string> {"root", "F"}));

    // And a new node takes an ID nobody holds.
    CQbObjectVector added {new CQbURL("new")};
    reloaded.Insert(added, CObjectSelection(reloaded.GetRoot(), nullptr), FALSE);
    // 7 is one above the highest ID held after the reload, 6.
    EXPECT_EQ(added.front()->GetID(), 7);
}

TEST_F(DocumentDataTest, ARenumberingSaveRenumbersTheTreeAndItsPool)
{
    CQuibelDoc doc;
    CMemoryLineStream stream({"ROOTOBJECTCOUNT:1", "_", //
        "TYPE:2", "ID:0", "TITLE:root", "COUNT:3", "_", //
        "TYPE:1", "ID:40", "TITLE:a", "_", //
        "TYPE:1", "ID:7", "TITLE:b", "_", //
        "TYPE:3", "ID:12", "ORIGINALID:40", "_"});
    ASSERT_TRUE(doc.LoadData(stream));
    CMemoryLineStream kept;
    ASSERT_TRUE(doc.SaveData(kept));
    // With renumbering off, the save leaves the scattered IDs 40, 7 and 12 as they were read.
    EXPECT_EQ(IDs(doc.GetRoot()), (std::vector<std::int32_t> {0, 40, 7, 12}));

    CQuibelConfig::Instance().RenumberID = TRUE;
    CMemoryLineStream renumbered;
    ASSERT_TRUE(doc.SaveData(renumbered));
    EXPECT_EQ(IDs(doc.GetRoot()), (std::vector<std::int32_t> {0, 1, 2, 3}));
    const auto original
        = std::find(renumbered.lines.begin(), renumbered.lines.end(), "ORIGINALID:1");
    EXPECT_NE(original, renumbered.lines.end());
    CQbObjectVector added {new CQbURL("new")};
    doc.Insert(added, CObjectSelection(doc.GetRoot(), nullptr), FALSE);
    // The next ID, 4, shows the pool was rebuilt along with the tree and not left at the old
    // highest, 40.
    EXPECT_EQ(added.front()->GetID(), 4);
}

} // namespace
