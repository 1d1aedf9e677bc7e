/*
 * Tests CQbObjectColumnComparator, which sorts nodes by a column number and returns a new vector.
 * It also tests the comparator chain built for each column and CompareMbcsOrdinal. Trees come from
 * NodeFixture's TreePtr and AddChild, and every sort takes a copy of a folder's children, so the
 * folder's own order can be checked as unchanged. The expected orders show the keys in turn: the
 * kind group first, then the column's value, then the title and finally the position. Descending
 * reverses each of these, the position included.
 */
#include "model/QbFolder.h"
#include "model/QbLink.h"
#include "model/QbObjectColumnComparator.h"
#include "model/QbSeparator.h"
#include "model/QbURL.h"
#include "model/QbVirtualFolder.h"

#include "NodeFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Titles turns a result into plain strings so that a failed check prints readable names.
std::vector<std::string> Titles(const CQbObjectVector& nodes)
{
    std::vector<std::string> titles;
    for (const CQbObject* node : nodes)
        titles.push_back(node->GetTitle().Str());
    return titles;
}

using Strings = std::vector<std::string>;

// A new comparator is made for every call, so no state from one sort reaches the next.
CQbObjectVector Sorted(std::int32_t column, bool ascending, const CQbObjectVector& nodes)
{
    return CQbObjectColumnComparator(column, ascending).Sort(nodes);
}

// Kind outranks the column: the folder has rank 9 and the favorite 5, yet virtual folder, folder
// and favorite keep that order ascending. Descending turns the groups round too.
TEST(ComparatorTest, KindGroupsComeFirstAndTurnRoundWhenDescending)
{
    TreePtr root(new CQbFolder("root"));
    CQbObject* favorite = AddChild(root.get(), new CQbURL("fav"));
    favorite->SetRank(5);
    CQbObject* folder = AddChild(root.get(), new CQbFolder("folder"));
    folder->SetRank(9);
    AddChild(root.get(), new CQbVirtualFolder("virtual"));
    const CQbObjectVector children = *root->GetChildren();

    EXPECT_EQ(Titles(Sorted(8, true, children)), (Strings {"virtual", "folder", "fav"}));
    EXPECT_EQ(Titles(Sorted(8, false, children)), (Strings {"fav", "folder", "virtual"}));
    // The given list stays as it was.
    EXPECT_EQ(*root->GetChildren(), children);
}

// In column 8, c's rank 1 puts it last. a, b1 and b2 tie on rank, so the title decides, and the
// two "b" fall back to position. Descending puts b2 before b1.
TEST(ComparatorTest, TiesFallToTheTitleAndThenToThePosition)
{
    TreePtr root(new CQbFolder("root"));
    CQbObject* b1 = AddChild(root.get(), new CQbURL("b"));
    CQbObject* a = AddChild(root.get(), new CQbURL("a"));
    CQbObject* b2 = AddChild(root.get(), new CQbURL("b"));
    CQbObject* c = AddChild(root.get(), new CQbURL("c"));
    c->SetRank(1);
    const CQbObjectVector children = *root->GetChildren();

    EXPECT_EQ(Sorted(8, true, children), (CQbObjectVector {a, b1, b2, c}));
    EXPECT_EQ(Sorted(8, false, children), (CQbObjectVector {c, b2, b1, a}));
    // The title column asks the title once, then the position.
    EXPECT_EQ(Sorted(0, true, children), (CQbObjectVector {a, b1, b2, c}));
    EXPECT_EQ(Sorted(0, false, children), (CQbObjectVector {c, b2, b1, a}));
}

// Each URL equals its title, so column 1 shows the ordinal order next to the title column's
// collation on the same text.
TEST(ComparatorTest, OnlyTheTitleColumnComparesByTheJapaneseCollation)
{
    TreePtr root(new CQbFolder("root"));
    AddChild(root.get(), new CQbURL("a", "a"));
    AddChild(root.get(), new CQbURL("B", "B"));
    AddChild(root.get(), new CQbURL("か", "か"));
    AddChild(root.get(), new CQbURL("ア", "ア"));
    AddChild(root.get(), new CQbURL("ｲ", "ｲ"));
    const CQbObjectVector children = *root->GetChildren();

    // Ordinal: "B" before "a", the single-byte "ｲ" (0xB2) before every
    // double-byte character although its byte is above their lead bytes.
    EXPECT_EQ(Titles(Sorted(1, true, children)), (Strings {"B", "a", "ｲ", "か", "ア"}));
    EXPECT_EQ(Titles(Sorted(0, true, children)), (Strings {"a", "B", "ア", "ｲ", "か"}));
    // An unknown column compares the titles ordinally.
    EXPECT_EQ(Titles(Sorted(27, true, children)), (Strings {"B", "a", "ｲ", "か", "ア"}));
}

TEST(ComparatorTest, EachColumnOrdersByItsAttribute)
{
    // Two favorites of one folder; in each case `low` must sort before `high`
    // in that column, although its title and position say otherwise.
    using Set = void (*)(CQbObject&, bool high);
    // Column 15 is not listed here; the location test below covers it. Columns 7 and 8 give the
    // low node a negative value, so signed numbers must sort below positive ones.
    const std::vector<std::pair<std::int32_t, Set>> columns = {
        {1, [](CQbObject& n, bool h) { n.SetURL(h ? "b" : "a"); }},
        {2, [](CQbObject& n, bool h) { n.SetComment(h ? "b" : "a"); }},
        {3, [](CQbObject& n, bool h) { n.SetAddTime(h ? 2 : 1); }},
        {4, [](CQbObject& n, bool h) { n.SetModifyTime(h ? 2 : 1); }},
        {5, [](CQbObject& n, bool h) { n.SetUpdateTime(h ? 2 : 1); }},
        {6, [](CQbObject& n, bool h) { n.SetVisitTime(h ? 2 : 1); }},
        {7, [](CQbObject& n, bool h) { n.SetVisitCount(h ? 2 : -1); }},
        {8, [](CQbObject& n, bool h) { n.SetRank(h ? 2 : -5); }},
        {9, [](CQbObject& n, bool h) { n.SetScore(h ? 2 : 1); }},
        {10, [](CQbObject& n, bool h) { n.SetCheckURL(h ? "b" : "a"); }},
        {11, [](CQbObject& n, bool h) { n.SetCheckCode(h ? 404 : 200); }},
        {12, [](CQbObject& n, bool h) { n.SetCheckMessage(h ? "b" : "a"); }},
        {13, [](CQbObject& n, bool h) { n.SetCheckSize(h ? 2 : 1); }},
        {14, [](CQbObject& n, bool h) { n.SetID(h ? 2 : 1); }},
        {16, [](CQbObject& n, bool h) { n.SetPropertyString("SEARCH", h ? "b" : "a", ""); }},
        {17, [](CQbObject& n, bool h) { n.SetPropertyString("REPLACE", h ? "b" : "a", ""); }},
        {18, [](CQbObject& n, bool h) { n.SetPropertyString("MATCH", h ? "b" : "a", ""); }},
        {19, [](CQbObject& n, bool h) { n.SetPropertyString("PROXYURL", h ? "b" : "a", ""); }},
        // A missing property compares as its default.
        {20, [](CQbObject& n, bool h) { n.SetPropertyBool("NEEDAUTHENTICATION", h, false); }},
        {21, [](CQbObject& n, bool h) { n.SetPropertyString("USER", h ? "b" : "a", ""); }},
        {22, [](CQbObject& n, bool h) { n.SetPropertyString("PASSWORD", h ? "b" : "a", ""); }},
        {23, [](CQbObject& n, bool h) { n.SetPropertyBool("CONVERTTIME", h, true); }},
        {24, [](CQbObject& n, bool h) { n.SetPropertyInt("MATCHINDEX", h ? 3 : 0, 0); }},
        {25, [](CQbObject& n, bool h) { n.SetPropertyString("REGOPTION", h ? "m" : "", "i"); }},
        {26, [](CQbObject& n, bool h) { n.SetPropertyString("PATH", h ? "b" : "a", ""); }},
    };
    // high is titled "a" and added first, so title and position both favour it; only the column's
    // value can put low first.
    for (const auto& [column, set] : columns) {
        TreePtr root(new CQbFolder("root"));
        // Both favorites are built with the same values, so only the attribute set for the column
        // differs.
        CQbObject* high = AddChild(root.get(), new CQbURL("a", "", "", 5, 5, 5, 5, 5));
        CQbObject* low = AddChild(root.get(), new CQbURL("b", "", "", 5, 5, 5, 5, 5));
        set(*high, true);
        set(*low, false);
        const CQbObjectVector children = *root->GetChildren();
        EXPECT_EQ(Sorted(column, true, children), (CQbObjectVector {low, high})) << column;
        EXPECT_EQ(Sorted(column, false, children), (CQbObjectVector {high, low})) << column;
    }
}

// Folder b is added before a, and inB's own title "1" sorts before "2". Even so, location puts inA
// first by the folder above it.
TEST(ComparatorTest, LocationComparesThePathOfTheFoldersAbove)
{
    TreePtr root(new CQbFolder("R"));
    CQbObject* b = AddChild(root.get(), new CQbFolder("b"));
    CQbObject* a = AddChild(root.get(), new CQbFolder("a"));
    CQbObject* inB = AddChild(b, new CQbURL("1"));
    CQbObject* inA = AddChild(a, new CQbURL("2"));
    EXPECT_EQ(Sorted(15, true, {inB, inA}), (CQbObjectVector {inA, inB}));
}

// The alias of the folder falls among the folders, and the alias of the favorite among the
// favorites. The separator with rank 2 sorts before the favorite with rank 3. Although the alias's
// own title "a" is before "z folder", it comes after the folder, as comparing by its target's
// attributes and then by position would give.
TEST(ComparatorTest, AliasesSortWithFavoritesByTheirTargetsAttributes)
{
    TreePtr root(new CQbFolder("root"));
    CQbObject* folder = AddChild(root.get(), new CQbFolder("z folder"));
    CQbObject* favorite = AddChild(root.get(), new CQbURL("y favorite"));
    favorite->SetRank(3);
    CQbLink* aliasOfFolder = AddChild(root.get(), new CQbLink("a"));
    aliasOfFolder->SetOriginal(folder);
    aliasOfFolder->SetLinked(true);
    CQbLink* aliasOfFavorite = AddChild(root.get(), new CQbLink("b"));
    aliasOfFavorite->SetOriginal(favorite);
    aliasOfFavorite->SetLinked(true);
    CQbObject* separator = AddChild(root.get(), new CQbSeparator("x"));
    separator->SetRank(2);

    EXPECT_EQ(Sorted(8, true, *root->GetChildren()),
        (CQbObjectVector {folder, aliasOfFolder, separator, favorite, aliasOfFavorite}));
}

// Outside a sort, Compare returns 0, both before and after one, and sorting an empty list gives an
// empty list.
TEST(ComparatorTest, ColumnComparatorOutsideASortAndEmptyLists)
{
    CQbURL a("a");
    CQbURL b("b");
    CQbObjectColumnComparator comparator(0, true);
    EXPECT_EQ(comparator.Compare(&a, &b), 0);
    EXPECT_TRUE(comparator.Sort({}).empty());
    EXPECT_EQ(comparator.Sort({&b, &a}), (CQbObjectVector {&a, &b}));
    EXPECT_EQ(comparator.Compare(&a, &b), 0);
    EXPECT_EQ(comparator.GetColumn(), 0);
    EXPECT_TRUE(comparator.IsAscending());

    // The title column's chain has one comparator fewer than that of another column, since the
    // title is asked only once.
    EXPECT_EQ(BuildColumnComparatorChain(0).size(), 3u);
    EXPECT_EQ(BuildColumnComparatorChain(5).size(), 4u);
}

// Bytes compare as unsigned values, so "B" (0x42) comes before "a". A shorter string sorts before
// a longer one that starts with it, even when the shorter one ends on a lone lead byte.
TEST(ComparatorTest, OrdinalTextComparison)
{
    struct Case
    {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"", "", 0},
        {"a", "a", 0},
        {"", "a", -1},
        {"ab", "a", 1},
        {"B", "a", -1},
        {"\xFF", "ア", -1},
        {"ア", "イ", -1},
        {"表", "表a", -1},
        {"\x81", "\x81\x40", -1},
    };
    // Each pair is also checked reversed, so the result must be exactly -1, 0 or 1 and change sign
    // when the arguments are swapped.
    for (const Case& c : cases) {
        EXPECT_EQ(CompareMbcsOrdinal(c.a, c.b), c.order) << c.a << " " << c.b;
        EXPECT_EQ(CompareMbcsOrdinal(c.b, c.a), -c.order) << c.a << " " << c.b;
    }
}

} // namespace
