/*
 * Tests the pool of free node IDs, a sorted list of free intervals over 0 to the int32 maximum.
 * Take hands out the lowest free ID. Reserve claims one ID, cutting or splitting its interval, and
 * fails for taken or out-of-range IDs. Rebuild starts over from a tree and stops at the first
 * duplicate or stray negative ID. The tree cases also check AssignMissingIDs, and that RenumberIDs
 * and ClearIDs renumber and clear subtrees and re-aim the stored target IDs of aliases.
 */
#include "model/ObjectIdPool.h"
#include "model/QbFolder.h"
#include "model/QbLink.h"
#include "model/QbURL.h"

#include "NodeFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The largest int32 value, the top of the pool's range. ToString writes it as "MAX" when it ends
// an interval.
constexpr std::int32_t kMax = 2147483647;

std::string Text(const CObjectIdPool& pool)
{
    // Seeded with junk to show that ToString replaces the text instead of appending to it.
    CString text = "stale";
    pool.ToString(text);
    return text.GetString();
}

TEST(ObjectIdPoolTest, TakesTheLowestFreeId)
{
    CObjectIdPool pool;
    EXPECT_EQ(Text(pool), "0-MAX");
    EXPECT_EQ(pool.Take(), 0);
    EXPECT_EQ(pool.Take(), 1);
    EXPECT_EQ(pool.Take(), 2);
    ASSERT_TRUE(pool.Reserve(5));
    // Reserving 5 splits 3-MAX into 3-4 and 6-MAX. Reserving 4 then shrinks 3-4 to the single ID
    // 3, written without a dash.
    EXPECT_EQ(Text(pool), "3-4,6-MAX");
    ASSERT_TRUE(pool.Reserve(4));
    EXPECT_EQ(Text(pool), "3,6-MAX");
    EXPECT_EQ(pool.Take(), 3);
    EXPECT_EQ(pool.Take(), 6);
    EXPECT_EQ(Text(pool), "7-MAX");
}

TEST(ObjectIdPoolTest, ReserveCutsAndSplitsIntervals)
{
    using Intervals = std::vector<CObjectIdPool::Interval>;
    struct Case
    {
        std::vector<std::int32_t> reserved;
        Intervals expected;
        const char* text;
    };
    const Case cases[] = {
        {{0}, {{1, kMax}}, "1-MAX"},
        {{kMax}, {{0, kMax - 1}}, "0-2147483646"},
        {{5}, {{0, 4}, {6, kMax}}, "0-4,6-MAX"},
        {{0, 1, 2, 3, 4, 6}, {{5, 5}, {7, kMax}}, "5,7-MAX"},
        {{5, 7, 6}, {{0, 4}, {8, kMax}}, "0-4,8-MAX"},
    };
    for (const Case& c : cases) {
        CObjectIdPool pool;
        for (std::int32_t id : c.reserved)
            EXPECT_TRUE(pool.Reserve(id)) << id;
        EXPECT_EQ(pool.GetFreeIntervals(), c.expected) << c.text;
        EXPECT_EQ(Text(pool), c.text);
    }

    CObjectIdPool pool;
    for (std::int32_t id : {0, 1, 2, 3, 4, 6})
        pool.Reserve(id);
    EXPECT_EQ(pool.Take(), 5);
    EXPECT_EQ(Text(pool), "7-MAX");
    // Taken, never free, or outside the range.
    for (std::int32_t id : {6, 5, -1, -5, std::int32_t {-2147483647 - 1}})
        EXPECT_FALSE(pool.Reserve(id)) << id;
    EXPECT_EQ(Text(pool), "7-MAX");
}

// root (folder A (url A1), url B)
class IdTreeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        A = AddChild(root.get(), new CQbFolder("A"));
        A1 = AddChild(A, new CQbURL("A1"));
        B = AddChild(root.get(), new CQbURL("B"));
    }

    TreePtr root {new CQbFolder("root")};
    CQbObject* A = nullptr;
    CQbObject* A1 = nullptr;
    CQbObject* B = nullptr;
};

TEST_F(IdTreeTest, RebuildFreesExactlyTheUnusedIds)
{
    root->SetID(0);
    A->SetID(3);
    B->SetID(kMax);
    CObjectIdPool pool;
    pool.Take();
    // Rebuild ignores the 0 taken before it and starts from the tree's IDs: 0, 3 and the maximum
    // are used and everything else is free. A1 is still -1 and is skipped.
    ASSERT_TRUE(pool.Rebuild(root.get()));
    EXPECT_EQ(Text(pool), "1-2,4-2147483646");
    // A1 has no ID yet; it gets the lowest free one, numbered nodes stay.
    ASSERT_TRUE(pool.AssignMissingIDs({root.get()}));
    EXPECT_EQ(A1->GetID(), 1);
    EXPECT_EQ(A->GetID(), 3);
    EXPECT_EQ(Text(pool), "2,4-2147483646");
}

TEST_F(IdTreeTest, RebuildStopsAtADuplicateOrStrayNegativeId)
{
    root->SetID(0);
    A->SetID(4);
    A1->SetID(-5);
    B->SetID(9);
    CObjectIdPool pool;
    EXPECT_FALSE(pool.Rebuild(root.get()));
    // Reserved up to the failure: 0 and 4, not 9.
    EXPECT_EQ(Text(pool), "1-3,5-MAX");

    A1->SetID(4);
    EXPECT_FALSE(pool.Rebuild(root.get()));
    // Each Rebuild starts over. Here the duplicate 4 stops it at the same point, leaving the same
    // text.
    EXPECT_EQ(Text(pool), "1-3,5-MAX");

    // A null tree succeeds and leaves the whole range free.
    EXPECT_TRUE(pool.Rebuild(nullptr));
    EXPECT_EQ(Text(pool), "0-MAX");
}

TEST_F(IdTreeTest, RenumberCountsInTraversalOrderAndReaimsStoredIds)
{
    CQbLink* alias = AddChild(root.get(), new CQbLink(BROKEN_LINK_TITLE));
    alias->SetOriginal(A);
    alias->SetLinked(true);
    alias->SetOriginalID(77);
    CQbLink* broken = AddChild(root.get(), new CQbLink(BROKEN_LINK_TITLE));
    broken->SetOriginalID(55);

    // Renumbering counts from 0 in pre-order within the given subtree only, so A gets 0 and A1
    // gets 1.
    RenumberIDs(A);
    EXPECT_EQ(A->GetID(), 0);
    EXPECT_EQ(A1->GetID(), 1);

    RenumberIDs(root.get());
    EXPECT_EQ(root->GetID(), 0);
    EXPECT_EQ(A->GetID(), 1);
    EXPECT_EQ(A1->GetID(), 2);
    EXPECT_EQ(B->GetID(), 3);
    EXPECT_EQ(alias->GetID(), 4);
    // The linked alias's stored target ID follows A's new ID, 1, instead of keeping 77.
    EXPECT_EQ(alias->GetOriginalID(), 1);
    // An unlinked alias keeps what the file said.
    EXPECT_EQ(broken->GetOriginalID(), 55);

    // Clearing resets each listed node and its descendants to -1. The root is not listed and keeps
    // 0.
    ClearIDs({A, B});
    EXPECT_EQ(A->GetID(), -1);
    EXPECT_EQ(A1->GetID(), -1);
    EXPECT_EQ(B->GetID(), -1);
    EXPECT_EQ(root->GetID(), 0);
}

TEST(ObjectIdPoolTest, RebuildAgreesWithReservingEachIdInTurn)
{
    // Gapped IDs as years of deletions leave them, in a scattered order.
    TreePtr root {new CQbFolder("root")};
    root->SetID(-1);
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 0; i < 2000; ++i)
        ids.push_back((i * 7919) % 5003 * 3 + (i % 2));
    for (std::int32_t id : ids) {
        CQbObject* node = new CQbURL("t", "u");
        node->SetID(id);
        root->InsertChild(node, nullptr);
    }
    CObjectIdPool rebuilt;
    ASSERT_TRUE(rebuilt.Rebuild(root.get()));
    CObjectIdPool reserved;
    for (std::int32_t id : ids)
        ASSERT_TRUE(reserved.Reserve(id)) << id;
    EXPECT_EQ(rebuilt.GetFreeIntervals(), reserved.GetFreeIntervals());
    // ids[10] is already reserved, and -3 is below the range.
    EXPECT_FALSE(reserved.Reserve(ids[10]));
    EXPECT_FALSE(reserved.Reserve(-3));
}

} // namespace
