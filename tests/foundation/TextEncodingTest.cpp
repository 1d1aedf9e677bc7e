/*
 * Tests encoding detection and conversion among Shift_JIS, EUC-JP, JIS, UTF-8 and UTF-16, then
 * code-page and width conversions. DetectTextEncoding returns a raw code for a byte buffer,
 * DetectEncodingKind maps the same bytes to an ENCODING_ kind, and ConvertEncoding detects the
 * source unless one is given, changing the string in place only when it succeeds. The four
 * constants hold the same words in each encoding, so every pair can be converted both ways and
 * compared.
 */
#include "foundation/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The test sources are compiled to code page 932; these are the same words in
// the other encodings.
const std::string kSjis = "あいう漢字";
const std::string kEuc = "\xA4\xA2\xA4\xA4\xA4\xA6\xB4\xC1\xBB\xFA";
const std::string kJis = "\x1B$B$\"$$$&4A;z\x1B(B";
const std::string kUtf8 = u8"あいう漢字";

TEST(TextEncodingTest, DetectionTable)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        int raw;
        int kind;
    } cases[] = {
        {"empty", "", 1, ENCODING_ASCII},
        {"ASCII", "ABC", 1, ENCODING_ASCII},
        {"escape sequences make JIS", "AB\x1B$BC", 4, ENCODING_JIS},
        {"JIS text", kJis, 4, ENCODING_JIS},
        {"UTF-16 little-endian mark", std::string("\xFF\xFE\x82\xA0", 4), 7, ENCODING_UTF16LE},
        {"UTF-16 big-endian mark", std::string("\xFE\xFF\x00\x41", 4), 8, ENCODING_UTF16BE},
        {"UTF-8 mark wins over Shift_JIS bytes", "\xEF\xBB\xBF" + kSjis, 5, ENCODING_UTF8},
        {"Shift_JIS", kSjis, 2, ENCODING_SHIFTJIS},
        {"EUC-JP", kEuc, 3, ENCODING_EUCJP},
        {"UTF-8", kUtf8, 5, ENCODING_UTF8},
        {"one half-width katakana between ASCII", "a\xB1\x62", 2, ENCODING_SHIFTJIS},
        // Shift_JIS and EUC-JP tie: undetermined although UTF-8 scores higher.
        {"tie", "\xE3\xA1\x81", 0, ENCODING_UNKNOWN},
        {"lone lead byte at the end", "abc\x82", 0, ENCODING_UNKNOWN},
    };
    // In this table raw 1 goes with ASCII, 2 with Shift_JIS, 3 with EUC-JP, 4 with JIS, 5 with
    // UTF-8, 7 and 8 with the two UTF-16 orders, and 0 with undetermined.
    for (const Case& c : cases) {
        EXPECT_EQ(DetectTextEncoding(c.bytes.size(), c.bytes.data()), c.raw) << c.name;
        EXPECT_EQ(DetectEncodingKind(c.bytes), c.kind) << c.name;
    }
    // Codes with no kind in the table above, and negative codes, give ENCODING_UNKNOWN.
    EXPECT_EQ(EncodingKindFromCode(6), ENCODING_UNKNOWN);
    EXPECT_EQ(EncodingKindFromCode(9), ENCODING_UNKNOWN);
    EXPECT_EQ(EncodingKindFromCode(-1), ENCODING_UNKNOWN);
}

TEST(TextEncodingTest, MegabytesOfBadBytesScoreWithoutOverflow)
{
    // 3 MB of penalties exceed 32 bits; every pass also reads right up to
    // the end of the buffer.
    for (char fill : {'\xFF', '\x8F', '\xC0', '\xE0', '\x8E'}) {
        // The raw code must stay between 0 and 5, and the conversion must return without fault on
        // the same bytes.
        std::string bytes(3 * 1024 * 1024, fill);
        int raw = DetectTextEncoding(bytes.size(), bytes.data());
        EXPECT_GE(raw, 0) << static_cast<int>(static_cast<unsigned char>(fill));
        EXPECT_LE(raw, 5);
        std::string copy = bytes;
        ConvertEncoding(copy, ENCODING_SHIFTJIS);
    }
    std::string bad(3 * 1024 * 1024, '\xFF');
    EXPECT_EQ(DetectEncodingKind(bad), ENCODING_UNKNOWN);
    EXPECT_FALSE(ConvertEncoding(bad, ENCODING_SHIFTJIS));
}

TEST(TextEncodingTest, ConvertEncodingBetweenEveryPair)
{
    struct Case
    {
        std::string from;
        int target;
        std::string expected;
    } cases[] = {
        {kSjis, ENCODING_EUCJP, kEuc},
        {kSjis, ENCODING_JIS, kJis},
        {kSjis, ENCODING_UTF8, kUtf8},
        {kEuc, ENCODING_SHIFTJIS, kSjis},
        {kEuc, ENCODING_JIS, kJis},
        {kEuc, ENCODING_UTF8, kUtf8},
        {kJis, ENCODING_SHIFTJIS, kSjis},
        {kJis, ENCODING_EUCJP, kEuc},
        {kJis, ENCODING_UTF8, kUtf8},
        {kUtf8, ENCODING_SHIFTJIS, kSjis},
        {kUtf8, ENCODING_EUCJP, kEuc},
        {kUtf8, ENCODING_JIS, kJis},
        {kSjis, ENCODING_SHIFTJIS, kSjis},
        {"plain", ENCODING_UTF8, "plain"},
    };
    for (const Case& c : cases) {
        std::string text = c.from;
        // Converting to the source encoding, or ASCII text to anything, succeeds and leaves the
        // bytes as they are.
        EXPECT_TRUE(ConvertEncoding(text, c.target)) << c.target;
        EXPECT_EQ(text, c.expected) << c.target;
    }
    EXPECT_EQ(ToShiftJIS(kEuc), kSjis);
    EXPECT_EQ(ToEucJP(kUtf8), kEuc);
    EXPECT_EQ(ToJIS(kSjis), kJis);
    EXPECT_EQ(ToUtf8(kJis), kUtf8);
}

TEST(TextEncodingTest, ConvertEncodingFailuresLeaveTheTextAlone)
{
    struct Case
    {
        const char* name;
        std::string text;
        int target;
        int source;
        BOOL result;
    } cases[] = {
        {"undetermined", "\xE3\xA1\x81", ENCODING_SHIFTJIS, 0, FALSE},
        {"UTF-16", std::string("\xFF\xFE\x41\x00", 4), ENCODING_SHIFTJIS, 0, FALSE},
        {"target outside 2-5", kSjis, 6, 0, FALSE},
        {"UTF-8 asked for ASCII", kUtf8, ENCODING_ASCII, 0, FALSE},
        {"given source ASCII", kSjis, ENCODING_EUCJP, ENCODING_ASCII, TRUE},
        {"escape sequences only give an empty conversion", "\x1B$B\x1B(B", ENCODING_SHIFTJIS, 0,
            TRUE},
        {"invalid code page 932 cannot become UTF-8", "\x82\xA0\x85\x40", ENCODING_UTF8,
            ENCODING_SHIFTJIS, FALSE},
        {"empty", "", ENCODING_UTF8, ENCODING_SHIFTJIS, TRUE},
    };
    // In every case the text is unchanged, even where the result is TRUE: an ASCII source, an
    // empty conversion and an empty string all succeed without rewriting.
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(ConvertEncoding(text, c.target, c.source), c.result) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
    // Text whose source cannot be determined comes back as it was.
    EXPECT_EQ(ToShiftJIS("\xE3\xA1\x81"), "\xE3\xA1\x81");
}

TEST(TextEncodingTest, CodePageConversions)
{
    // A character with no mapping becomes a space; best fits turn é into e.
    EXPECT_EQ(Utf8ToShiftJIS(u8"a\U0001F600b"), "a b"); // no emoji in code page 932
    EXPECT_EQ(Utf8ToShiftJIS(u8"\u304B\u3099"), "が"); // か + combining voiced mark
    EXPECT_EQ(Utf8ToShiftJIS(u8"\u00E9t\u00E9 \u2603 \u301C"), "ete   ～"); // best fits
    // An invalid or cut-off sequence gives an empty string, not a partial conversion.
    EXPECT_EQ(ShiftJISToUtf8("\x82\xA0\x85\x40"), ""); // 0x8540 is not in code page 932
    EXPECT_EQ(ShiftJISToUtf8("ab\x82"), "");
    EXPECT_EQ(ShiftJISToUtf8("表示"), u8"表示");
    EXPECT_EQ(ShiftJISToWide("ｱ"), u"\uFF71");
    EXPECT_EQ(WideToShiftJIS(u"\u2252"), "≒");
    EXPECT_EQ(WideToUtf8(u"\u00E9"), u8"\u00E9");
    // Conversion stops at the first NUL.
    EXPECT_EQ(Utf8ToWide(std::string("a\0b", 3)), u"a"); // up to the first NUL
    // A code page the platform does not support gives an empty string.
    EXPECT_EQ(MultiByteToWide("x", 1252, 0), u""); // a code page the platform lacks
    EXPECT_EQ(
        WideToMultiByte(u"a\u2603", CP_SHIFTJIS, WC_COMPOSITECHECK | WC_DEFAULTCHAR, "*"), "a*");
    // With WC_NO_BEST_FIT_CHARS the é is not turned into e, so the default "*" replaces it.
    EXPECT_EQ(WideToMultiByte(u"a\u00E9", CP_SHIFTJIS, WC_NO_BEST_FIT_CHARS, "*"), "a*");
}

TEST(TextEncodingTest, WidthConversions)
{
    // Full-width ASCII and the full-width space become single-byte, and a half-width kana with its
    // voiced mark joins into one full-width character.
    EXPECT_EQ(NormalizeWidth("ＡＢＣ１２３！ｶﾞガ　x"), "ABC123!ガガ x");
    EXPECT_EQ(NormalizeWidth(""), "");
    // ASCII letters, digits and the space become full-width, and half-width kana are joined the
    // same way.
    EXPECT_EQ(ToFullwidth("ab 1ｶﾞ"), "ａｂ　１ガ");
    EXPECT_EQ(ToFullwidthKana("ﾃｽﾄabc"), "テストabc");
    // Only kana change width; the kanji stays as it is.
    EXPECT_EQ(ToHalfwidthKana("テスト表"), "ﾃｽﾄ表");
    EXPECT_EQ(ToHalfwidthKana(""), "");
}

} // namespace
