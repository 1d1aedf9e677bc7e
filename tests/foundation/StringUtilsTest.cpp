/*
 * Tests the free string helpers: splitting into fields, integer lists in both directions,
 * trimming, reading one "key:value" line, cutting Shift_JIS text without splitting a character,
 * prefix replacement and case conversion. The expected values record the rules: empty fields are
 * dropped, trimming applies to the whole text, not each field, and bytes inside double-byte
 * characters are never taken as separators or letters.
 */
#include "foundation/StringUtils.h"

#include <gtest/gtest.h>

namespace {

// Builds a CStringVector from literals so expected fields can be written inline.
CStringVector Strings(std::initializer_list<const char*> items)
{
    CStringVector out;
    for (const char* item : items)
        out.push_back(item);
    return out;
}

TEST(StringUtilsTest, SplitDropsEmptyFieldsAndTrimsOnlyTheWholeText)
{
    struct Case
    {
        const char* text;
        const char* separators;
        BOOL trim;
        CStringVector fields;
    } cases[] = {
        {",,a,,b,", ",", FALSE, Strings({"a", "b"})},
        {" a , b ", ",", TRUE, Strings({"a ", " b"})},
        {" a , b ", ",", FALSE, Strings({" a ", " b "})},
        {"abc", ",", FALSE, Strings({"abc"})},
        {"", ",", FALSE, Strings({})},
        {",,,", ",", FALSE, Strings({})},
        {"a;b,c", ";,", FALSE, Strings({"a", "b", "c"})},
        // The trail byte of "表" is 0x5C: splitting at backslashes keeps it whole.
        {"表\\ソ", "\\", FALSE, Strings({"表", "ソ"})},
    };
    // Each character of the separator string splits on its own, as "a;b,c" with ";," shows.
    for (const Case& c : cases)
        EXPECT_EQ(SplitString(c.text, c.separators, c.trim), c.fields) << c.text;
    EXPECT_EQ(SplitStdString(",,a,,b,", ",", FALSE), (StdStringVector {"a", "b"}));
}

TEST(StringUtilsTest, IntegerListsConvertBothWays)
{
    // A field that is not a number becomes 0.
    EXPECT_EQ(SplitInts("1,x,3", ","), (IntVector {1, 0, 3}));
    // Spaces around a number are accepted and a value past the int range clamps to 2147483647.
    EXPECT_EQ(SplitInts(" -5 , 99999999999", ","), (IntVector {-5, 2147483647}));
    EXPECT_EQ(JoinInts({3, 15, -1}, ","), "3,15,-1");
    EXPECT_EQ(JoinInts({}, ","), "");
    EXPECT_EQ(JoinInts({7}, ","), "7");
    EXPECT_EQ(JoinStrings(Strings({"a", "b", "c"}), ", "), "a, b, c");
    EXPECT_EQ(JoinStdStrings({"x"}, "-"), "x");
    IntVector appended {9};
    // StringsToInts appends to the vector instead of replacing its contents.
    StringsToInts(Strings({"1", "2"}), appended);
    EXPECT_EQ(appended, (IntVector {9, 1, 2}));
}

TEST(StringUtilsTest, TrimmingKnowsOnlySingleByteWhiteSpace)
{
    CString text = " \t\r\n　全角 \x0B";
    // Space, tab, CR, LF and 0x0B are removed; the full-width space is kept.
    TrimWhitespace(text);
    EXPECT_EQ(text, "　全角");
    std::string std = " \t a b \t\n";
    // Trimming from the right stops at the final "\n", which is neither space nor tab, so the
    // trailing " \t\n" stays.
    TrimSpacesAndTabs(std);
    EXPECT_EQ(std, "a b \t\n");
    std::string lines = "a\r\nb\rc\n";
    // CR and LF are removed in any combination.
    RemoveLineBreaks(lines);
    EXPECT_EQ(lines, "abc");
}

TEST(StringUtilsTest, ExtractLineValue)
{
    const CString header = "Version:0.9\r\nSourceURL: x/y \r\n";
    // The value runs to the end of its line and is trimmed; TRUE makes the key match without
    // regard to case.
    EXPECT_EQ(ExtractLineValue(header, "SourceURL:", FALSE), "x/y");
    EXPECT_EQ(ExtractLineValue(header, "SOURCEURL:", TRUE), "x/y");
    EXPECT_EQ(ExtractLineValue(header, "SOURCEURL:", FALSE), "");
    // A key with nothing after it, or one not found, gives an empty string; no line break is
    // needed after a value.
    EXPECT_EQ(ExtractLineValue("a:1\nkey:", "key:", FALSE), "");
    EXPECT_EQ(ExtractLineValue("key:v", "key:", FALSE), "v");
    EXPECT_EQ(ExtractLineValue("no key here", "key:", FALSE), "");
}

TEST(StringUtilsTest, MbcsLeftNeverCutsADoubleByteCharacter)
{
    // The text is five bytes; a count that would end on a lead byte drops that character, so 3
    // gives "表", and counts below 2 give nothing.
    const CString text = "表示a";
    struct Case
    {
        int count;
        const char* expected;
    } cases[] = {
        {-1, ""}, {0, ""}, {1, ""}, {2, "表"}, {3, "表"}, {4, "表示"}, {5, "表示a"}, {99, "表示a"}};
    for (const Case& c : cases)
        EXPECT_EQ(MbcsLeft(text, c.count), c.expected) << c.count;
}

TEST(StringUtilsTest, ReplacePrefixOnlyAtTheStart)
{
    CString text = "abcabc";
    // Only a match at offset 0 is replaced; the "bc" at offset 1 is not.
    EXPECT_FALSE(ReplacePrefix(text, "bc", "X"));
    EXPECT_EQ(text, "abcabc");
    EXPECT_TRUE(ReplacePrefix(text, "ab", "X"));
    EXPECT_EQ(text, "Xcabc");
    CString empty;
    EXPECT_FALSE(ReplacePrefix(empty, "a", "b"));
    // An empty prefix is never replaced.
    EXPECT_FALSE(ReplacePrefix(text, "", "b"));
}

TEST(StringUtilsTest, CaseOfAsciiLettersOnly)
{
    std::string text = "Thu, 01 JAN \x83\x41";
    // These work byte by byte, so the trail byte 0x41 after 0x83 is changed too, unlike
    // LowerMbcsStdString below.
    LowerStdString(text);
    EXPECT_EQ(text, "thu, 01 jan \x83\x61");
    UpperStdString(text);
    EXPECT_EQ(text, "THU, 01 JAN \x83\x41");
}

TEST(StringUtilsTest, MultibyteLowerCaseTakesDoubleByteCapitalsToo)
{
    struct
    {
        const char* text;
        const char* lower;
    } cases[] = {
        {"ABC xyz", "abc xyz"},
        {"ＡＢＣＺ", "ａｂｃｚ"},
        {"ΑΒΩ", "αβω"},
        // The small letters skip the trail byte 0x7F between н and о.
        {"АНОЯ", "аноя"},
        {"東京タワー", "東京タワー"},
        // A trail byte that is an ASCII capital stays: "ア" is 0x83 0x41.
        {"ア", "ア"},
        // A lead byte at the very end is left alone.
        {"A\x82", "a\x82"},
    };
    // Full-width Latin, Greek and Cyrillic capitals are lowered along with ASCII, while trail
    // bytes and a lone final lead byte stay.
    for (const auto& c : cases) {
        std::string text = c.text;
        LowerMbcsStdString(text);
        EXPECT_EQ(text, c.lower) << c.text;
    }
}

} // namespace
