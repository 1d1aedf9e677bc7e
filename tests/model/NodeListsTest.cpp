/*
 * Tests the list helpers that walk, expand, filter and search node trees. The fixture builds one
 * small tree in SetUp: a folder with a subfolder, a plain favorite, and a virtual folder whose
 * links stand for generated results. TitlesOf turns results into title lists so order and
 * duplicates can be compared directly. The cases pin down traversal order, how repeated or nested
 * inputs are expanded, and how generated results and virtual folders are left out or kept.
 */
#include "model/NodeLists.h"
#include "model/QbFolder.h"
#include "model/QbLink.h"
#include "model/QbSeparator.h"
#include "model/QbURL.h"
#include "model/QbVirtualFolder.h"

#include "NodeFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// A null entry shows up as "(null)", so a helper that lets a null through fails visibly instead of
// crashing.
Strings TitlesOf(const CQbObjectVector& nodes)
{
    Strings titles;
    for (const CQbObject* node : nodes)
        titles.push_back(node ? node->GetTitle().GetString() : "(null)");
    return titles;
}

// root
//   F: C (c1), f1
//   u
//   V: r1, r2 (generated results)
class NodeListsTest : public testing::Test
{
protected:
    // The root folder owns every node added here. The raw pointers stay valid until the fixture's
    // TreePtr deletes the whole tree.
    void SetUp() override
    {
        F = AddChild(root.get(), new CQbFolder("F"));
        C = AddChild(F, new CQbFolder("C"));
        c1 = AddChild(C, new CQbURL("c1", "http://c1/"));
        f1 = AddChild(F, new CQbURL("f1", "http://f1/"));
        u = AddChild(root.get(), new CQbURL("u", "http://u/"));
        V = AddChild(root.get(), new CQbVirtualFolder("V"));
        r1 = AddChild(V, new CQbLink("r1"));
        r2 = AddChild(V, new CQbLink("r2"));
    }

    TreePtr root {new CQbFolder("root")};
    CQbObject* F = nullptr;
    CQbObject* C = nullptr;
    CQbObject* c1 = nullptr;
    CQbObject* f1 = nullptr;
    CQbObject* u = nullptr;
    CQbObject* V = nullptr;
    CQbObject* r1 = nullptr;
    CQbObject* r2 = nullptr;
};

// Descendants come in pre-order: each node appears before its children, and children keep their
// order. A leaf or a null gives an empty list.
TEST_F(NodeListsTest, DescendantsComeDepthFirstInChildOrder)
{
    EXPECT_EQ(TitlesOf(GetDescendants(root.get())),
        (Strings {"F", "C", "c1", "f1", "u", "V", "r1", "r2"}));
    EXPECT_EQ(TitlesOf(GetObjectAndDescendants(C)), (Strings {"C", "c1"}));
    EXPECT_TRUE(GetDescendants(u).empty());
    EXPECT_TRUE(GetDescendants(nullptr).empty());
    EXPECT_TRUE(GetObjectAndDescendants(nullptr).empty());
}

// Scope 0 keeps the listed nodes, 1 adds their children, and 2 adds all descendants. Any other
// scope gives nothing. A listed node that was already gathered is skipped, and so is a null, so
// {u, u, nullptr, c1} gives u, c1. A node reached again under a later-listed ancestor is gathered
// again.
TEST_F(NodeListsTest, ExpansionSkipsNodesAlreadyGatheredButNotTheirLaterCopies)
{
    struct Case
    {
        CQbObjectVector nodes;
        int scope;
        Strings expected;
    };
    const Case cases[] = {
        {{F, C}, 0, {"F", "C"}},
        {{F, C}, 1, {"F", "C", "f1"}},
        {{F, C}, 2, {"F", "C", "c1", "f1"}},
        // A node listed before its ancestor comes again below the ancestor.
        {{C, F}, 1, {"C", "c1", "F", "C", "f1"}},
        {{C, F}, 2, {"C", "c1", "F", "C", "c1", "f1"}},
        {{u, u, nullptr, c1}, 2, {"u", "c1"}},
        // A grandchild is not gathered with the direct children.
        {{F, c1}, 1, {"F", "C", "f1", "c1"}},
        {{F, c1}, 2, {"F", "C", "c1", "f1"}},
        {{V}, 2, {"V", "r1", "r2"}},
        {{F}, 3, {}},
        {{F}, -1, {}},
        {{}, 2, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TitlesOf(ExpandObjects(c.nodes, c.scope)), c.expected)
            << TitlesOf(c.nodes).size() << " nodes, scope " << c.scope;
    }
    // The two append helpers are the same expansions under named scopes.
    EXPECT_EQ(AppendWithDescendants({C, F}), ExpandObjects({C, F}, SCOPE_DESCENDANTS));
    EXPECT_EQ(AppendWithChildren({C, F}), ExpandObjects({C, F}, SCOPE_CHILDREN));
}

// Generated results under a virtual folder are left out, but the folder itself is kept.
TEST_F(NodeListsTest, ClonedDescendantsLeaveOutGeneratedResults)
{
    EXPECT_EQ(TitlesOf(AppendWithClonedDescendants({root.get()})),
        (Strings {"root", "F", "C", "c1", "f1", "u", "V"}));
    EXPECT_EQ(TitlesOf(AppendWithClonedDescendants({V, c1})), (Strings {"V", "c1"}));
    // A result listed on its own is kept: its folder's walk does not reach it.
    EXPECT_EQ(TitlesOf(AppendWithClonedDescendants({root.get(), r1})),
        (Strings {"root", "F", "C", "c1", "f1", "u", "V", "r1"}));
}

// The out list is cleared and the count set to -1 both for a virtual folder and for a node without
// children, so the stale entry u disappears. A plain folder yields its children and their count.
TEST_F(NodeListsTest, PersistentChildrenOfAVirtualFolderAreNone)
{
    CQbObjectVector children {u};
    int count = 0;
    GetPersistentChildren(V, children, count);
    EXPECT_TRUE(children.empty());
    EXPECT_EQ(count, -1);

    GetPersistentChildren(u, children, count);
    EXPECT_TRUE(children.empty());
    EXPECT_EQ(count, -1);

    GetPersistentChildren(root.get(), children, count);
    EXPECT_EQ(children, (CQbObjectVector {F, u, V}));
    EXPECT_EQ(count, 3);

    // FilterPersistent drops the null entry and keeps the order of the others.
    EXPECT_EQ(FilterPersistent({u, nullptr, F}), (CQbObjectVector {u, F}));
}

// Only containers match, and a virtual folder counts as one. u is not a container, so the search
// passes it even though it carries the same ID.
TEST_F(NodeListsTest, FindFolderByIdWantsANumberedContainer)
{
    root->SetID(0);
    u->SetID(2);
    C->SetID(2);
    V->SetID(7);
    const CQbObjectVector range = GetObjectAndDescendants(root.get());

    // u carries the ID first, but only C is a container.
    auto found = FindFolderByID(range, 2);
    ASSERT_NE(found, range.end());
    EXPECT_EQ(*found, C);
    EXPECT_EQ(*FindFolderByID(range, 0), root.get());
    EXPECT_EQ(*FindFolderByID(range, 7), V);
    // F has no ID: -1 names no folder.
    EXPECT_EQ(FindFolderByID(range, -1), range.end());
    EXPECT_EQ(FindFolderByID(range, 99), range.end());
    // Starting from index 3 (c1) leaves out C. The range still holds u with ID 2, but u is not a
    // container, so nothing matches.
    EXPECT_EQ(FindFolderByID(range.begin() + 3, range.end(), 2), range.end());
}

TEST_F(NodeListsTest, FirstChildAndGeneratedResults)
{
    EXPECT_EQ(GetFirstChild(root.get()), F);
    EXPECT_EQ(GetFirstChild(u), nullptr);
    EXPECT_EQ(GetFirstChild(nullptr), nullptr);
    CQbFolder empty("empty");
    EXPECT_EQ(GetFirstChild(&empty), nullptr);

    // Only children of a virtual folder count. The virtual folder itself does not, and neither
    // does a null.
    EXPECT_TRUE(IsInVirtualFolder(r1));
    EXPECT_FALSE(IsInVirtualFolder(f1));
    EXPECT_FALSE(IsInVirtualFolder(V));
    EXPECT_FALSE(IsInVirtualFolder(root.get()));
    EXPECT_FALSE(IsInVirtualFolder(nullptr));
}

TEST_F(NodeListsTest, BrowsableTargetsAreAddressedTargetsOnce)
{
    CQbLink* linked = AddChild(root.get(), new CQbLink("linked"));
    linked->SetOriginal(u);
    linked->SetLinked(true);
    CQbLink* unlinked = AddChild(root.get(), new CQbLink("unlinked", "http://own/"));
    unlinked->SetOriginal(u);
    CQbObject* separator = AddChild(root.get(), new CQbSeparator("sep"));
    CQbObject* addressedFolder = AddChild(root.get(), new CQbFolder("af", "http://af/"));

    // Only a linked alias resolves to its target. An unlinked alias with its own URL gives null,
    // and so does a folder without an address.
    EXPECT_EQ(GetBrowsableTarget(linked), u);
    EXPECT_EQ(GetBrowsableTarget(unlinked), nullptr);
    EXPECT_EQ(GetBrowsableTarget(F), nullptr);
    EXPECT_EQ(GetBrowsableTarget(nullptr), nullptr);
    // The list keeps nodes with an address and drops the rest. Each target appears once, at its
    // first place: u comes first and its repeats through the alias and at the end are dropped.
    EXPECT_EQ(GetBrowsableTargets({u, linked, unlinked, F, separator, c1, addressedFolder, u}),
        (CQbObjectVector {u, c1, addressedFolder}));
}

} // namespace
