#include "model/TreeEditing.h"
#include "model/QbFolder.h"
#include "model/QbURL.h"
#include "platform/time/WinTime.h"

#include "NodeFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

Strings ChildTitles(const CQbObject* folder)
{
    Strings titles;
    for (const CQbObject* child : *folder->GetChildren())
        titles.push_back(child->GetTitle().GetString());
    return titles;
}

// root: A (a1, a2, a3), B (b1 (x)), u
class TreeEditingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        A = AddChild(root.get(), new CQbFolder("A"));
        a1 = AddChild(A, new CQbURL("a1"));
        a2 = AddChild(A, new CQbURL("a2"));
        a3 = AddChild(A, new CQbURL("a3"));
        B = AddChild(root.get(), new CQbFolder("B"));
        b1 = AddChild(B, new CQbFolder("b1"));
        x = AddChild(b1, new CQbURL("x"));
        u = AddChild(root.get(), new CQbURL("u"));
    }

    // Every folder's child titles, to see that a refusal changed nothing.
    Strings Snapshot() const
    {
        Strings all;
        for (const CQbObject* folder : {root.get(), A, B, b1}) {
            all.push_back("|");
            for (const std::string& title : ChildTitles(folder))
                all.push_back(title);
        }
        return all;
    }

    TreePtr root {new CQbFolder("root")};
    CQbObject* A = nullptr;
    CQbObject* a1 = nullptr;
    CQbObject* a2 = nullptr;
    CQbObject* a3 = nullptr;
    CQbObject* B = nullptr;
    CQbObject* b1 = nullptr;
    CQbObject* x = nullptr;
    CQbObject* u = nullptr;
};

TEST_F(TreeEditingTest, MoveRefusalsChangeNothing)
{
    CQbURL outsider("outsider");
    struct Case
    {
        const char* what;
        CQbObjectVector nodes;
        CQbObject* folder;
        CQbObject* before;
    };
    const Case cases[] = {
        {"empty list", {}, B, nullptr},
        {"nodes of two folders", {a1, x}, B, nullptr},
        {"folder into its own sub-folder", {B}, b1, nullptr},
        {"folder into itself", {B}, B, nullptr},
        {"before one of the nodes", {a1, a2}, A, a2},
        {"before not a child of the folder", {a1}, B, a3},
        {"before outside every tree", {a1}, A, &outsider},
        {"target without a child list", {a1}, u, nullptr},
        {"node listed twice", {a1, a2, a1}, B, nullptr},
        {"node without a parent", {&outsider}, B, nullptr},
        {"null node", {a1, nullptr}, B, nullptr},
        {"null folder", {a1}, nullptr, nullptr},
    };
    const Strings before = Snapshot();
    for (const Case& c : cases) {
        EXPECT_FALSE(MoveObjects(c.nodes, c.folder, c.before)) << c.what;
        EXPECT_EQ(Snapshot(), before) << c.what;
    }
    EXPECT_EQ(a1->GetParent(), A);
    EXPECT_EQ(outsider.GetParent(), nullptr);
}

TEST_F(TreeEditingTest, MovedNodesKeepTheListOrderAsOneBlock)
{
    // Inside one folder, before null puts them at the end in list order.
    ASSERT_TRUE(MoveObjects({a2, a1}, A, nullptr));
    EXPECT_EQ(ChildTitles(A), (Strings {"a3", "a2", "a1"}));

    ASSERT_TRUE(MoveObjects({a3, a1}, B, b1));
    EXPECT_EQ(ChildTitles(A), (Strings {"a2"}));
    EXPECT_EQ(ChildTitles(B), (Strings {"a3", "a1", "b1"}));
    EXPECT_EQ(a1->GetParent(), B);

    ASSERT_TRUE(MoveObjects({b1}, A, a2));
    EXPECT_EQ(ChildTitles(A), (Strings {"b1", "a2"}));
    EXPECT_EQ(x->GetParent(), b1);
}

TEST_F(TreeEditingTest, DetachTakesAllOrNothing)
{
    CQbURL outsider("outsider");
    EXPECT_FALSE(DetachObjects({}));
    // A parentless node in the list would leave the others detached behind
    // the caller's back: nothing is detached.
    EXPECT_FALSE(DetachObjects({a1, &outsider}));
    EXPECT_FALSE(DetachObjects({a1, a1}));
    EXPECT_EQ(ChildTitles(A), (Strings {"a1", "a2", "a3"}));

    // Nodes of different parents may go together.
    ASSERT_TRUE(DetachObjects({a2, b1}));
    EXPECT_EQ(ChildTitles(A), (Strings {"a1", "a3"}));
    EXPECT_TRUE(B->GetChildren()->empty());
    EXPECT_EQ(a2->GetParent(), nullptr);
    EXPECT_EQ(b1->GetParent(), nullptr);
    EXPECT_EQ(x->GetParent(), b1);
    DeleteObjects({a2, b1});
}

TEST_F(TreeEditingTest, LargeSelectionsAreCheckedLikeSmallOnes)
{
    // Beyond a handful of nodes each parent's list is read once instead of
    // being searched for every node; the refusals must stay the same.
    CQbObject* big = AddChild(root.get(), new CQbFolder("big"));
    CQbObjectVector many;
    for (int i = 0; i < 20; ++i)
        many.push_back(AddChild(big, new CQbURL(("m" + std::to_string(i)).c_str())));
    TreePtr stray(many[5]->Clone()); // names big as its parent, is not listed
    CQbURL outsider("outsider");
    auto manyAnd = [&many](CQbObject* extra) {
        CQbObjectVector nodes = many;
        nodes.insert(nodes.begin() + 10, extra);
        return nodes;
    };
    const struct
    {
        const char* what;
        CQbObjectVector nodes;
    } refused[] = {
        {"node listed twice", manyAnd(many[3])},
        {"node its parent does not list", manyAnd(stray.get())},
        {"node without a parent", manyAnd(&outsider)},
        {"null node", manyAnd(nullptr)},
    };
    const Strings before = Snapshot();
    const Strings bigBefore = ChildTitles(big);
    for (const auto& c : refused) {
        EXPECT_FALSE(DetachObjects(c.nodes)) << c.what;
        EXPECT_FALSE(MoveObjects(c.nodes, B, nullptr)) << c.what;
        EXPECT_EQ(Snapshot(), before) << c.what;
        EXPECT_EQ(ChildTitles(big), bigBefore) << c.what;
    }

    // Given backwards, they move as one block in list order.
    CQbObjectVector backwards(many.rbegin(), many.rend());
    ASSERT_TRUE(MoveObjects(backwards, B, b1));
    EXPECT_TRUE(big->GetChildren()->empty());
    EXPECT_EQ(ChildTitles(B).front(), "m19");
    EXPECT_EQ(ChildTitles(B).back(), "b1");
    EXPECT_EQ(B->GetChildren()->size(), 21u);

    // Nodes of several parents are detached together.
    ASSERT_TRUE(DetachObjects(manyAnd(a2)));
    EXPECT_EQ(ChildTitles(B), (Strings {"b1"}));
    EXPECT_EQ(ChildTitles(A), (Strings {"a1", "a3"}));
    EXPECT_EQ(many[0]->GetParent(), nullptr);
    DeleteObjects(manyAnd(a2));
}

TEST_F(TreeEditingTest, ReplaceChildKeepsThePlace)
{
    CQbObject* fresh = new CQbURL("fresh");
    ASSERT_TRUE(A->ReplaceChild(a2, fresh));
    EXPECT_EQ(ChildTitles(A), (Strings {"a1", "fresh", "a3"}));
    EXPECT_EQ(fresh->GetParent(), A);
    EXPECT_EQ(a2->GetParent(), nullptr);
    delete a2;

    // The last child: the new node is appended.
    CQbObject* last = new CQbURL("last");
    ASSERT_TRUE(A->ReplaceChild(a3, last));
    EXPECT_EQ(ChildTitles(A), (Strings {"a1", "fresh", "last"}));
    delete a3;

    // Refusals leave everything in place.
    TreePtr loose(new CQbURL("loose"));
    EXPECT_FALSE(A->ReplaceChild(a1, u)); // has a parent
    EXPECT_FALSE(A->ReplaceChild(x, loose.get())); // not a child
    EXPECT_FALSE(A->ReplaceChild(a1, nullptr));
    EXPECT_FALSE(u->ReplaceChild(a1, loose.get())); // no child list
    EXPECT_EQ(ChildTitles(A), (Strings {"a1", "fresh", "last"}));
    EXPECT_EQ(loose->GetParent(), nullptr);

    // A detached subtree cannot take its own root's place below itself.
    ASSERT_TRUE(DetachObjects({B}));
    TreePtr detached(B);
    EXPECT_FALSE(b1->ReplaceChild(x, B));
    EXPECT_EQ(x->GetParent(), b1);
}

TEST_F(TreeEditingTest, ModificationStampsTheTimeOnlyWhenAsked)
{
    SetTimeForTesting(1600000000);
    CQbURL modified("new title", "http://new/", "", 10, 20, 30, 40, 5);
    ASSERT_TRUE(ApplyModification(u, &modified, false));
    EXPECT_EQ(u->GetTitle(), "new title");
    EXPECT_EQ(u->GetModifyTime(), 20);
    ASSERT_TRUE(ApplyModification(u, &modified, true));
    EXPECT_EQ(u->GetModifyTime(), 1600000000);
    EXPECT_EQ(u->GetVisitCount(), 5);
    SetTimeForTesting(std::nullopt);
}

} // namespace
