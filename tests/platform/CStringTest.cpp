/*
 * Tests CString as a string of code page 932 bytes. Searches, trims, case changes and replacements
 * step over double-byte characters whole, so a trail byte equal to a backslash or an ASCII letter
 * is expected not to match or change. Left, Mid and Right count bytes and clamp out-of-range
 * arguments, Format has no length cap, and comparisons use unsigned bytes and run through zero
 * bytes. Tokenize skips empty tokens.
 */
#include "platform/text/CString.h"

#include <gtest/gtest.h>

namespace {

// "表" is 0x95 0x5C and "ソ" 0x83 0x5C: their trail byte is a backslash.
const char* const kHyou = "表";
const char* const kSo = "ソ";

TEST(CStringTest, JapaneseLiteralIsCodePage932)
{
    CString text = kHyou;
    ASSERT_EQ(text.GetLength(), 2);
    EXPECT_EQ(static_cast<unsigned char>(text[0]), 0x95);
    EXPECT_EQ(static_cast<unsigned char>(text[1]), 0x5C);
    EXPECT_EQ(CString(kSo).Str(), std::string("\x83\x5C"));
}

TEST(CStringTest, SearchesNeverMatchInsideDoubleByteCharacters)
{
    CString text = CString(kHyou) + "\\x";
    // The text is 0x95 0x5C 0x5C 'x': the first backslash standing alone is at 2, not at 1 inside
    // 表.
    EXPECT_EQ(text.Find('\\'), 2);
    EXPECT_EQ(text.Find("\\"), 2);
    EXPECT_EQ(text.ReverseFind('\\'), 2);
    EXPECT_EQ(text.FindOneOf("\\/"), 2);
    EXPECT_EQ(CString(kHyou).Find('\\'), -1);
    EXPECT_EQ(CString(kHyou).ReverseFind('\\'), -1);
    // A set holding a double-byte character matches it whole.
    EXPECT_EQ(CString(CString("ab") + kSo).FindOneOf(kSo), 2);
    // Starting at 2 passes the "bc" at 1 and finds the one at 4; a start past the end gives -1.
    EXPECT_EQ(CString("abcabc").Find("bc", 2), 4);
    EXPECT_EQ(CString("abc").Find("c", 10), -1);
}

TEST(CStringTest, LeftMidRightCountBytesAndClamp)
{
    CString text = "abcdef";
    EXPECT_EQ(text.Left(2), "ab");
    EXPECT_EQ(text.Left(-1), "");
    EXPECT_EQ(text.Left(99), "abcdef");
    EXPECT_EQ(text.Mid(2), "cdef");
    EXPECT_EQ(text.Mid(2, 2), "cd");
    // A negative start counts as 0, giving "ab"; a count past the end stops at it, giving "ef".
    EXPECT_EQ(text.Mid(-3, 2), "ab");
    EXPECT_EQ(text.Mid(4, 99), "ef");
    EXPECT_EQ(text.Mid(9), "");
    EXPECT_EQ(text.Right(2), "ef");
    EXPECT_EQ(text.Right(0), "");
    // Left counts bytes, so one keeps only the lead byte of 表.
    EXPECT_EQ(CString(kHyou).Left(1).GetLength(), 1);
}

TEST(CStringTest, CaseChangesTouchAsciiLettersOnly)
{
    // The trail byte 0x41-0x5A of a double-byte character is not a letter.
    const std::string dbcsWithLetterTrail = "\x83\x41"; // ア
    CString text = CString("AbC") + dbcsWithLetterTrail.c_str() + "Ｚ";
    CString lower = text;
    lower.MakeLower();
    EXPECT_EQ(lower.Str(), std::string("abc") + dbcsWithLetterTrail + "Ｚ");
    // The trail 0x61 is an 'a' in ASCII but stays lower case inside the double-byte character.
    CString upper = "xY\x83\x61";
    upper.MakeUpper();
    EXPECT_EQ(upper.Str(), "XY\x83\x61");
    EXPECT_EQ(CString("ABC").CompareNoCase("abc"), 0);
    EXPECT_NE(CString("\x83\x41").CompareNoCase("\x83\x61"), 0);
}

TEST(CStringTest, TrimStepsOverDoubleByteCharacters)
{
    struct Case
    {
        const char* input;
        const char* expected;
    } cases[] = {
        {" \t\r\n a b \x0B\x0C", "a b"},
        {"", ""},
        {"   ", ""},
        {"　全角　", "　全角　"}, // the ideographic space is not white space
    };
    for (const Case& c : cases) {
        CString text = c.input;
        EXPECT_EQ(text.Trim(), c.expected) << c.input;
    }
    // "表" ends in 0x5C; trimming backslashes must keep it whole.
    CString text = CString(kHyou) + "\\\\";
    // Both trailing backslashes go, but the 0x5C ending 表 stays.
    text.TrimRight('\\');
    EXPECT_EQ(text, kHyou);
    CString set = CString("xy") + kSo + "yx";
    set.Trim("xy");
    EXPECT_EQ(set, kSo);
}

TEST(CStringTest, ReplaceRemoveInsertDelete)
{
    CString text = CString(kHyou) + "\\a\\";
    EXPECT_EQ(text.Replace('\\', '/'), 2);
    EXPECT_EQ(text, CString(kHyou) + "/a/");
    CString words = "a--b--c";
    EXPECT_EQ(words.Replace("--", "+"), 2);
    EXPECT_EQ(words, "a+b+c");
    EXPECT_EQ(words.Replace("", "x"), 0);
    CString removal = CString(kSo) + "\\\\";
    EXPECT_EQ(removal.Remove('\\'), 2);
    EXPECT_EQ(removal, kSo);
    CString edit = "ace";
    edit.Insert(1, 'b');
    edit.Insert(99, "f");
    EXPECT_EQ(edit, "abcef");
    edit.Delete(3, 1);
    EXPECT_EQ(edit, "abcf");
}

TEST(CStringTest, FormatHasNoLengthCap)
{
    CString text;
    std::string big(100000, 'x');
    text.Format("%s-%d", big.c_str(), 42);
    // 100000 x's, the dash and 42 make 100003 bytes.
    EXPECT_EQ(text.GetLength(), 100003);
    text.AppendFormat("%05d", 7);
    // %05d turns 7 into 00007, so the last nine bytes are x-42 and 00007.
    EXPECT_EQ(text.Right(9), "x-4200007");
}

TEST(CStringTest, BufferAccess)
{
    CString text = "abc";
    // ReleaseBuffer without a length measures up to the zero byte written at 4.
    char* buffer = text.GetBuffer(10);
    buffer[3] = 'd';
    buffer[4] = '\0';
    text.ReleaseBuffer();
    EXPECT_EQ(text, "abcd");
    std::snprintf(text.GetBuffer(20), 21, "%s", "0123456789");
    // The given length cuts the text at 4 whatever the buffer holds after.
    text.ReleaseBuffer(4);
    EXPECT_EQ(text, "0123");
}

TEST(CStringTest, ComparisonsUseUnsignedBytes)
{
    // As unsigned, 0x95 lies above 'a'; read as signed it would fall below.
    EXPECT_LT(CString("a"), CString(kHyou));
    EXPECT_GT(CString(kHyou).Compare("a"), 0);
    EXPECT_EQ(CString("a").Compare("a"), 0);
    EXPECT_TRUE(CString("x") == "x");
    EXPECT_TRUE("y" != CString("x"));
}

TEST(CStringTest, TwoTextsCompareWholeThroughZeroBytes)
{
    // Read from a file, a name may hold a zero byte; a comparison that
    // stopped there would not be an order, and sorted look-ups would fail.
    const CString a(std::string("Key\0a", 5));
    const CString b(std::string("key\0A", 5));
    const CString c(std::string("KEY\0c", 5));
    const CString shorter("key");
    EXPECT_EQ(a.CompareNoCase(b), 0);
    EXPECT_EQ(b.CompareNoCase(a), 0);
    EXPECT_LT(a.CompareNoCase(c), 0);
    EXPECT_GT(c.CompareNoCase(a), 0);
    // Equal up to the shorter one's end, the longer text sorts after.
    EXPECT_GT(a.CompareNoCase(shorter), 0);
    EXPECT_LT(shorter.CompareNoCase(a), 0);
    EXPECT_EQ(a.CompareNoCase(a), 0);
    EXPECT_LT(a.Compare(b), 0) << "'K' is below 'k': case counts";
    EXPECT_LT(b.Compare(CString(std::string("key\0b", 5))), 0);
    EXPECT_GT(b.Compare(shorter), 0);
    EXPECT_LT(shorter.Compare(b), 0);
}

TEST(CStringTest, TokenizeSkipsEmptyTokens)
{
    CString text = ",a,,b";
    int pos = 0;
    EXPECT_EQ(text.Tokenize(",", pos), "a");
    EXPECT_EQ(text.Tokenize(",", pos), "b");
    EXPECT_EQ(text.Tokenize(",", pos), "");
    // Once no token is left, Tokenize returns empty text and sets pos to -1.
    EXPECT_EQ(pos, -1);
}

} // namespace
