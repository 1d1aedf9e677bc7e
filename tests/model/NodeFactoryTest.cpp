/*
 * Tests the functions that make new nodes: kind-based creation with default titles, the root
 * folder, deep copies whose aliases are re-aimed at copied targets, shortcuts, and position
 * records. They also cover date texts and column ID lists. The fixture pins the clock, so every
 * time stamp a factory writes equals that fixed value. Trees are built with the shared fixture
 * helpers. Nodes that end up outside any tree, such as copies and shortcuts, are freed through
 * TreePtr or DeleteObjects.
 */
#include "model/NodeFactory.h"
#include "model/ColumnIDs.h"
#include "model/DateTimeText.h"
#include "model/NodeLists.h"
#include "model/ObjectPosition.h"
#include "model/QbFolder.h"
#include "model/QbLink.h"
#include "model/QbURL.h"
#include "model/QbVirtualFolder.h"
#include "model/TreeEditing.h"
#include "platform/time/WinTime.h"

#include "FakeDocument.h"
#include "NodeFixture.h"

#include <gtest/gtest.h>

namespace {

// Pins the clock before each test so factory time stamps are predictable. It hands the clock back
// (nullopt) afterwards, so later tests see real time again.
class NodeFactoryTest : public testing::Test
{
protected:
    void SetUp() override { SetTimeForTesting(1500000000); }
    void TearDown() override { SetTimeForTesting(std::nullopt); }
};

// Builds a linked alias under the folder: it starts with the broken-link title, aims at the
// original and is marked linked, like an alias read from a file.
CQbLink* Alias(CQbObject* folder, CQbObject* original)
{
    CQbLink* link = AddChild(folder, new CQbLink(BROKEN_LINK_TITLE));
    link->SetOriginal(original);
    link->SetLinked(true);
    return link;
}

// An empty title takes the kind's default, while a given title is kept. URL and method pass
// through unchanged. Add and modify times take the pinned clock, the update time stays 0 and the
// ID stays -1 (unnumbered).
TEST_F(NodeFactoryTest, NewNodesTakeTheDefaultTitleOfTheirKind)
{
    struct Case
    {
        std::int32_t type;
        const char* title;
        const char* expectedTitle;
    };
    const Case cases[] = {
        {OBJECT_TYPE_URL, "", "新しいURL"},
        {OBJECT_TYPE_FOLDER, "", "新しいフォルダ"},
        {OBJECT_TYPE_SEPARATOR, "", "セパレータ"},
        {OBJECT_TYPE_VIRTUALFOLDER, "", "新しい仮想フォルダ"},
        {OBJECT_TYPE_VIRTUALFOLDER, "Q", "Q"},
        {OBJECT_TYPE_URL, "given", "given"},
    };
    for (const Case& c : cases) {
        TreePtr node(NewObjectOfType(c.type, c.title, "http://x/", 7));
        ASSERT_NE(node, nullptr) << c.type;
        EXPECT_EQ(node->GetType(), c.type);
        EXPECT_EQ(node->GetTitle(), c.expectedTitle) << c.type;
        EXPECT_EQ(node->GetURL(), "http://x/");
        EXPECT_EQ(node->GetMethod(), 7);
        EXPECT_EQ(node->GetAddTime(), 1500000000);
        EXPECT_EQ(node->GetModifyTime(), 1500000000);
        EXPECT_EQ(node->GetUpdateTime(), 0);
        EXPECT_EQ(node->GetComment(), "");
        EXPECT_EQ(node->GetID(), -1);
    }
    // Aliases are made from their targets, never by kind.
    EXPECT_EQ(NewObjectOfType(OBJECT_TYPE_LINK, "", "", 0), nullptr);
    // A type value outside the known kinds also yields null rather than some fallback node.
    EXPECT_EQ(NewObjectOfType(9, "", "", 0), nullptr);
}

// The root comes out as an empty folder with its fixed title, already numbered 0, with the pinned
// add time.
TEST_F(NodeFactoryTest, RootFolderIsNumberedZero)
{
    TreePtr root(CreateRootFolder());
    EXPECT_EQ(root->GetType(), OBJECT_TYPE_FOLDER);
    EXPECT_EQ(root->GetTitle(), "ブックマーク");
    EXPECT_EQ(root->GetID(), 0);
    EXPECT_EQ(root->GetAddTime(), 1500000000);
    EXPECT_TRUE(root->GetChildren()->empty());
}

// With re-aiming on (TRUE), an alias whose target lies inside the copied set points at that
// target's copy. An alias whose target lies outside keeps its old target. The copy is detached,
// unnumbered, and leaves the source alias untouched.
TEST_F(NodeFactoryTest, CopiedAliasesFollowTheirCopiedTargets)
{
    TreePtr root(new CQbFolder("root"));
    CQbObject* folder = AddChild(root.get(), new CQbFolder("folder"));
    CQbObject* favorite = AddChild(folder, new CQbURL("A", "http://a/"));
    CQbLink* inside = Alias(folder, favorite);
    CQbObject* elsewhere = AddChild(root.get(), new CQbURL("E", "http://e/"));
    Alias(folder, elsewhere);
    // Gives the source a real ID so the copy's -1 shows that copies are never numbered.
    folder->SetID(3);

    const CQbObjectVector copies = CopyObjects({folder}, TRUE);
    ASSERT_EQ(copies.size(), 1u);
    TreePtr copy(copies[0]);
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_EQ(copy->GetID(), -1);
    const CQbObjectVector& children = *copy->GetChildren();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_NE(children[0], favorite);
    EXPECT_EQ(children[0]->GetTitle(), "A");
    auto* copiedInside = dynamic_cast<CQbLink*>(children[1]);
    auto* copiedOutside = dynamic_cast<CQbLink*>(children[2]);
    ASSERT_TRUE(copiedInside && copiedOutside);
    EXPECT_EQ(copiedInside->GetOriginal(), children[0]);
    EXPECT_TRUE(copiedInside->IsLinked());
    // A target that was not copied stays the target.
    EXPECT_EQ(copiedOutside->GetOriginal(), elsewhere);
    EXPECT_EQ(inside->GetOriginal(), favorite);

    // Without re-aiming, and within one document, the copy still names A.
    CFakeDocument document(root.get());
    // Both copies keep the original target: one has re-aiming off, the other copies between the
    // same document.
    for (const CQbObjectVector& plain :
        {CopyObjects({folder}, FALSE), CopyObjects({folder}, &document, &document)}) {
        TreePtr plainCopy(plain.at(0));
        EXPECT_EQ(dynamic_cast<CQbLink*>(plainCopy->GetChildren()->at(1))->GetOriginal(), favorite);
    }
    CFakeDocument other(nullptr);
    // Copying into a different document re-aims, as TRUE does: the alias follows the copied
    // favorite.
    TreePtr moved(CopyObjects({folder}, &document, &other).at(0));
    EXPECT_EQ(dynamic_cast<CQbLink*>(moved->GetChildren()->at(1))->GetOriginal(),
        moved->GetChildren()->at(0));
}

TEST_F(NodeFactoryTest, ShownVirtualFolderDoesNotShiftTheAliasPairs)
{
    // A shown virtual folder holds generated results; its copy holds none.
    // Pairing sources and copies through it would aim the copied alias at
    // the wrong node.
    TreePtr root(new CQbFolder("root"));
    CQbObject* folder = AddChild(root.get(), new CQbFolder("folder"));
    CQbVirtualFolder* recent = AddChild(folder, new CQbVirtualFolder("recent"));
    CQbObject* favorite = AddChild(folder, new CQbURL("A", "http://a/"));
    CQbObject* other = AddChild(folder, new CQbURL("B", "http://b/"));
    Alias(folder, favorite);
    CFakeDocument document(root.get());
    recent->SetDocument(&document);
    recent->SetLimit(0);
    // After the refresh, the virtual folder holds two generated results. If the copy paired nodes
    // by position through it, every later pair would be off by those two.
    recent->Refresh();
    ASSERT_EQ(recent->GetChildren()->size(), 2u);

    // Two source sets: the folder as a whole, and its four children listed one by one (index 3 is
    // the alias).
    for (const CQbObjectVector& sources : {CQbObjectVector {folder},
             CQbObjectVector {recent, favorite, other, folder->GetChildren()->at(3)}}) {
        const CQbObjectVector copies = CopyObjects(sources, TRUE);
        const CQbObjectVector all = AppendWithDescendants(copies);
        CQbLink* copiedAlias = nullptr;
        CQbObject* copiedFavorite = nullptr;
        // Finds the copied alias and the copied "A" among the copies and everything under them. A
        // copied virtual folder must come out empty and without a document.
        for (CQbObject* node : all) {
            if (auto* link = dynamic_cast<CQbLink*>(node))
                copiedAlias = link;
            else if (node->GetTitle() == "A")
                copiedFavorite = node;
            if (node->GetType() == OBJECT_TYPE_VIRTUALFOLDER) {
                EXPECT_TRUE(node->GetChildren()->empty());
                EXPECT_EQ(static_cast<CQbVirtualFolder*>(node)->GetDocument(), nullptr);
            }
        }
        ASSERT_TRUE(copiedAlias && copiedFavorite);
        EXPECT_EQ(copiedAlias->GetOriginal(), copiedFavorite);
        EXPECT_NE(copiedFavorite, favorite);
        // The copies belong to no tree, so each round frees them itself.
        DeleteObjects(copies);
    }
}

TEST_F(NodeFactoryTest, ShortcutsStandForTheFinalTarget)
{
    TreePtr root(new CQbFolder("root"));
    CQbObject* favorite = AddChild(root.get(), new CQbURL("A", "http://a/"));
    CQbLink* alias = Alias(root.get(), favorite);
    CQbLink* broken = AddChild(root.get(), new CQbLink("broken"));

    // One shortcut per input: a plain favorite, an alias to it, and a broken link.
    const CQbObjectVector links = MakeShortcuts({favorite, alias, broken});
    ASSERT_EQ(links.size(), 3u);
    // Every shortcut is an unlinked link with the broken-link title and the pinned add time.
    for (CQbObject* node : links) {
        auto* link = dynamic_cast<CQbLink*>(node);
        ASSERT_NE(link, nullptr);
        EXPECT_FALSE(link->IsLinked());
        EXPECT_EQ(link->GetTitle(), BROKEN_LINK_TITLE);
        EXPECT_EQ(link->GetAddTime(), 1500000000);
    }
    EXPECT_EQ(static_cast<CQbLink*>(links[0])->GetOriginal(), favorite);
    // An alias input resolves to its final target, so both shortcuts point at the favorite. A
    // broken link has no target and gives null.
    EXPECT_EQ(static_cast<CQbLink*>(links[1])->GetOriginal(), favorite);
    EXPECT_EQ(static_cast<CQbLink*>(links[2])->GetOriginal(), nullptr);
    DeleteObjects(links);
}

// A position records the node's parent and the sibling right after it, so the node can be put back
// in the same place. The last child has no follower, and the root has neither parent nor follower.
TEST_F(NodeFactoryTest, PositionRecordsParentAndFollower)
{
    TreePtr root(new CQbFolder("root"));
    CQbObject* a = AddChild(root.get(), new CQbURL("a", "http://a/"));
    CQbObject* b = AddChild(root.get(), new CQbURL("b", "http://b/"));

    const CObjectPosition first(a);
    EXPECT_EQ(first.m_pParent, root.get());
    EXPECT_EQ(first.m_pBros, b);
    const CObjectPosition last(b);
    EXPECT_EQ(last.m_pBros, nullptr);
    const CObjectPosition top(root.get());
    EXPECT_EQ(top.m_pParent, nullptr);
    EXPECT_EQ(top.m_pBros, nullptr);

    // Dump shows each recorded node by its text, and NULL for each missing one.
    EXPECT_EQ(last.Dump(), "m_pObject=「b」 http://b/, m_pParent=「root」  2/2 , m_pBros=NULL");
    EXPECT_EQ(top.Dump(), "m_pObject=「root」  2/2 , m_pParent=NULL, m_pBros=NULL");
}

TEST_F(NodeFactoryTest, DateTextsAndColumnLists)
{
    // 2017-07-14 11:40:00 in Japan.
    EXPECT_EQ(FormatDateTime(1500000000), "2017/07/14 11:40:00");
    EXPECT_EQ(FormatDateTimeShort(1500000000), "2017/07/14 11:40");
    EXPECT_EQ(FormatDateTime(0), "");
    // Both a zero time and this small time value format as empty text.
    EXPECT_EQ(FormatDateTimeShort(32399), "");

    const IntVector all = GetAllColumnIDs();
    ASSERT_EQ(all.size(), 27u);
    EXPECT_EQ(all.front(), 0);
    EXPECT_EQ(all.back(), 26);
    EXPECT_EQ(GetAbsentColumnIDs(all), IntVector {});
    IntVector most = all;
    // Erasing index 5 before index 0 removes IDs 5 and 0. Erasing index 0 first would have shifted
    // ID 6 into index 5.
    most.erase(most.begin() + 5);
    most.erase(most.begin());
    most.push_back(99);
    // Absent IDs come back in ascending order. The unknown ID 99 in the list is ignored.
    EXPECT_EQ(GetAbsentColumnIDs(most), (IntVector {0, 5}));
    EXPECT_EQ(GetAbsentColumnIDs({}), all);
}

} // namespace
