/*
 * Checks age-weighted points, which fall in steps from full at age zero to nothing after 32 days,
 * and the node score built from such points plus the visit count and rank, kept between 0 and 100.
 * Every case fixes now at kNow, so each expected value is exact.
 */
#include "model/QbScoreCalculator.h"
#include "model/QbLink.h"
#include "model/QbURL.h"
#include "platform/time/WinTime.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr std::int32_t kNow = 1700000000;
constexpr std::int32_t kHour = 3600;
constexpr std::int32_t kDay = 86400;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(QbScoreCalculatorTest, PointsFallWithAge)
{
    struct Case
    {
        std::int32_t age;
        int of70;
        int of40;
        int of10;
    };
    // Each row gives the points at one age for maxima 70, 40 and 10. At 7 days all three are
    // halved (70 to 35), 31 days leaves 7 of 70, and 32 days or more leaves 0.
    const Case cases[] = {
        {0, 70, 40, 10},
        {12 * kHour, 66, 38, 9},
        {kDay, 63, 36, 9},
        // One second more: the day rule, the same factor.
        {kDay + 1, 63, 36, 9},
        {2 * kDay, 58, 33, 8},
        {4 * kDay, 49, 28, 7},
        {7 * kDay, 35, 20, 5},
        {8 * kDay, 34, 19, 4},
        {15 * kDay, 27, 15, 3},
        {20 * kDay, 23, 13, 3},
        {29 * kDay, 14, 8, 2},
        {30 * kDay, 14, 8, 2},
        {31 * kDay, 7, 4, 1},
        {32 * kDay, 0, 0, 0},
        {400 * kDay, 0, 0, 0},
        // The future counts as now.
        {-5 * kDay, 70, 40, 10},
    };
    for (const Case& c : cases) {
        // A negative age puts t after kNow.
        const std::int32_t t = kNow - c.age;
        EXPECT_EQ(AgeWeightedPoints(t, kNow, 70), c.of70) << c.age;
        EXPECT_EQ(AgeWeightedPoints(t, kNow, 40), c.of40) << c.age;
        EXPECT_EQ(AgeWeightedPoints(t, kNow, 10), c.of10) << c.age;
    }
}

// kMax - kMin spans about 2^32 seconds, so a 32-bit subtraction would wrap. The oldest stamp would
// then look recent or in the future and get points.
TEST(QbScoreCalculatorTest, ExtremeTimesNeitherOverflowNorWrap)
{
    // Ages beyond 32 bits in either direction.
    EXPECT_EQ(AgeWeightedPoints(kMin, kMax, 70), 0);
    EXPECT_EQ(AgeWeightedPoints(kMax, kMin, 70), 70);
    EXPECT_EQ(AgeWeightedPoints(0, kMax, 40), 0);
}

// The sums imply these weights: adding 10, modifying 40, updating 10, visiting 70. For example, an
// add a week old gives 5 and a modify now gives 40, for 45. The visit count adds at most 20, the
// rank at most 100, and a negative count or rank is subtracted in full.
TEST(QbScoreCalculatorTest, ScoreAddsTheWeightedStampsCountAndImportance)
{
    const CQbScoreCalculator calculator;
    struct Case
    {
        const char* what;
        std::int32_t add, modify, update, visit, visits, rank;
        int expected;
    };
    const Case cases[] = {
        {"nothing set", 1, 1, 0, 0, 0, 0, 0},
        {"added just now", kNow, kNow, 0, 0, 0, 0, 50},
        {"modified a week after adding", kNow - 7 * kDay, kNow, 0, 0, 0, 0, 5 + 40},
        {"everything now, capped", kNow, kNow, kNow, kNow, 20, 100, 100},
        {"visits count up to 20", 1, 1, 0, kNow - 8 * kDay, 25, 3, 34 + 20 + 3},
        {"update time", 1, 1, kNow - kDay, 0, 0, 0, 9},
        {"negative importance in full", kNow, kNow, kNow, kNow, 20, -1000, 0},
        {"importance counts up to 100", 1, 1, 0, 0, 0, 1000, 100},
        {"extreme importance", kNow, kNow, kNow, kNow, kMax, kMin, 0},
        {"extreme count and importance", 1, 1, 0, 0, kMax, kMax, 100},
        {"negative visit count", kNow, kNow, 0, 0, -30, 0, 20},
    };
    for (const Case& c : cases) {
        // The arguments after title, URL and comment are the add, modify, update and visit times
        // and the visit count.
        CQbURL node("n", "", "", c.add, c.modify, c.update, c.visit, c.visits);
        node.SetRank(c.rank);
        EXPECT_EQ(calculator.ComputeScore(&node, kNow), c.expected) << c.what;
    }
}

// Pinning the clock makes -1 mean kNow. Fresh then scores 10 + 40 = 50, while old (100 days) and
// untouched (not in the list) stay 0.
TEST(QbScoreCalculatorTest, UpdateTakesTheCurrentTimeForANegativeNow)
{
    SetTimeForTesting(kNow);
    const CQbScoreCalculator calculator;
    CQbURL fresh("fresh", "", "", kNow, kNow, 0, 0, 0);
    CQbURL old("old", "", "", kNow - 100 * kDay, kNow - 100 * kDay, 0, 0, 0);
    CQbURL untouched("untouched", "", "", kNow, kNow, 0, 0, 0);
    calculator.UpdateScores({&fresh, &old}, -1);
    EXPECT_EQ(fresh.GetScore(), 50);
    EXPECT_EQ(old.GetScore(), 0);
    EXPECT_EQ(untouched.GetScore(), 0);

    // A given time is used as it is.
    calculator.UpdateScore(&fresh, kNow + 40 * kDay);
    // 40 days past every stamp is beyond 32 days, so nothing is left.
    EXPECT_EQ(fresh.GetScore(), 0);

    // A linked alias scores and stores through its target.
    CQbLink alias;
    alias.SetOriginal(&old);
    alias.SetLinked(true);
    old.SetRank(30);
    calculator.UpdateScore(&alias, -1);
    // Old's stamps give 0, so its score is only its rank of 30.
    EXPECT_EQ(old.GetScore(), 30);
    // Unpins the clock so that later code sees the real time.
    SetTimeForTesting(std::nullopt);
}

} // namespace
