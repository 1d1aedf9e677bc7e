/*
 * Tests the Japanese encoding converters between code page 932, EUC-JP and escape-sequence JIS,
 * the half-width and full-width kana converters, and the generated look-up tables behind them.
 * Convert drives any converter through one signature and fails the test when it returns FALSE.
 * Char turns two code page 932 bytes into a UTF-16 unit, so results can be compared by character
 * and not by bytes. The tests check table sizes and order, in-place single-character conversion, a
 * round trip for every double-byte code page 932 character, and a list of string cases.
 */
#include "foundation/JapaneseCodes.h"
#include "foundation/JapaneseCodeTables.h"
#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Converter = BOOL (*)(std::size_t, const char*, std::string&);

std::string Convert(Converter convert, const std::string& in)
{
    // Seeded with a marker, so a converter must replace the output rather than append to it or
    // leave it, as the empty-input case also shows.
    std::string out = "<untouched>";
    EXPECT_TRUE(convert(in.size(), in.data(), out));
    return out;
}

// Counts the entries before the terminator that isEnd recognises; a table without one would be
// read past its end.
template <typename Entry> int CountUntil(const Entry* table, bool (*isEnd)(const Entry&))
{
    int n = 0;
    while (!isEnd(table[n]))
        ++n;
    return n;
}

char16_t Char(unsigned char first, unsigned char second)
{
    const unsigned char bytes[2] = {first, second};
    // A result of 0 means the pair is no character, and the round-trip test skips such pairs.
    return Cp932ToUnicode(bytes, 2);
}

TEST(JapaneseCodesTest, GeneratedTablesHaveTheirSizes)
{
    // Each table ends in a sentinel: a pair with both codes kCodeTableEnd, a range starting at
    // kCodeTableEnd, or a kana pair with a null half-width entry.
    auto pairEnd
        = [](const CodePair& p) { return p.from == kCodeTableEnd && p.to == kCodeTableEnd; };
    auto rangeEnd = [](const CodeRange& r) { return r.start == kCodeTableEnd; };
    auto kanaEnd = [](const KanaPair& k) { return k.halfwidth == nullptr; };
    // These counts pin the generated tables, so an entry added or dropped by regeneration fails
    // here.
    EXPECT_EQ(CountUntil<CodePair>(ShiftJISToJISExceptions, pairEnd), 398);
    EXPECT_EQ(CountUntil<CodePair>(JISToShiftJISExceptions, pairEnd), 10);
    EXPECT_EQ(CountUntil<CodeRange>(JIS0213Ranges, rangeEnd), 40);
    EXPECT_EQ(CountUntil<KanaPair>(ShiftJISKanaPairs, kanaEnd), 87);
    EXPECT_EQ(CountUntil<KanaPair>(EucJPKanaPairs, kanaEnd), 87);

    // Sorted, so that a look-up may stop at the first larger key.
    for (const CodePair* p = ShiftJISToJISExceptions; p[1].from != kCodeTableEnd; ++p)
        EXPECT_LT(p->from, p[1].from);
    for (const CodePair* p = JISToShiftJISExceptions; p[1].from != kCodeTableEnd; ++p)
        EXPECT_LT(p->from, p[1].from);
    // Summing count over every range checks the total number of codes the ranges cover, however
    // they are split.
    int codes = 0;
    for (const CodeRange* r = JIS0213Ranges; r->start != kCodeTableEnd; ++r)
        codes += static_cast<int>(r->count);
    EXPECT_EQ(codes, 1819);
}

TEST(JapaneseCodesTest, EveryExceptionKeepsItsCharacter)
{
    // A duplicate code becomes a JIS code that reads back as the same character.
    for (const CodePair* p = ShiftJISToJISExceptions; p->from != kCodeTableEnd; ++p) {
        // A key packs the lead byte in its high 8 bits and the trail byte in its low 8.
        unsigned char a = static_cast<unsigned char>(p->from >> 8),
                      b = static_cast<unsigned char>(p->from);
        // The conversion is in place. The result must equal the table's to value, and converting
        // back must give bytes that Char reads as the original character, even if the bytes
        // differ.
        ShiftJISToJISChar(a, b);
        ASSERT_EQ((a << 8) | b, static_cast<int>(p->to)) << std::hex << p->from;
        JISToShiftJISChar(a, b);
        EXPECT_EQ(Char(a, b),
            Char(static_cast<unsigned char>(p->from >> 8), static_cast<unsigned char>(p->from)))
            << std::hex << p->from;
    }
}

TEST(JapaneseCodesTest, EveryCodePage932CharacterSurvivesEucJPAndJIS)
{
    // Walks the double-byte lead bytes 0x81–0x9F and 0xE0–0xFC, skipping 0xF0–0xF9, which the
    // user-defined-area test covers.
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if ((lead > 0x9F && lead < 0xE0) || (lead >= 0xF0 && lead <= 0xF9))
            continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            char16_t u = Char(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
            // 0x7F cannot be a trail byte, and a pair that Char maps to 0 has no character to
            // keep.
            if (trail == 0x7F || u == 0)
                continue;
            const std::string sjis {static_cast<char>(lead), static_cast<char>(trail)};
            // Both routes must give the same two bytes, and those bytes must be the same character
            // as sjis, though not always the same bytes, since duplicate codes collapse to one.
            std::string viaEuc = Convert(EucJPToShiftJIS, Convert(ShiftJISToEucJP, sjis));
            std::string viaJis = Convert(JISToShiftJIS, Convert(ShiftJISToJIS, sjis));
            ASSERT_EQ(viaEuc.size(), 2u) << std::hex << lead << trail;
            ASSERT_EQ(viaJis, viaEuc) << std::hex << lead << trail;
            EXPECT_EQ(
                Char(static_cast<unsigned char>(viaEuc[0]), static_cast<unsigned char>(viaEuc[1])),
                u)
                << std::hex << lead << trail;
        }
    }
}

TEST(JapaneseCodesTest, ConversionCases)
{
    // Each case runs one converter on a byte string and expects exact output bytes. Plain literals
    // such as "あ" stand for their code page 932 bytes here, as the EUC-JP cases that expect them
    // show.
    struct Case
    {
        Converter convert;
        const char* name;
        std::string in;
        std::string expected;
    } cases[] = {
        {ShiftJISToJIS, "circled one in JIS X 0213", "①", "\x1B$(O\x2D\x21\x1B(B"},
        {ShiftJISToJIS, "hiragana", "あ", "\x1B$B\x24\x22\x1B(B"},
        {ShiftJISToJIS, "half-width katakana", "ｱ", "\x1B(I\x31\x1B(B"},
        {ShiftJISToJIS, "escapes only on a change", "aあいｱｲb", "a\x1B$B$\"$$\x1B(I12\x1B(Bb"},
        {ShiftJISToJIS, "user-defined", "\xF0\x40", "\x1B$B\x22\x2E\x1B(B"},
        {ShiftJISToJIS, "undefined past the last lead byte", "\xFC\xFC", "\x1B$B\x22\x2E\x1B(B"},
        {ShiftJISToEucJP, "user-defined", "\xF9\xFC", "\xA2\xAE"},
        {ShiftJISToEucJP, "kana and a lone lead byte", "ｱa\x82", "\x8E\xB1\x61\x82"},
        {ShiftJISToEucJP, "NEC-selected duplicate of an IBM kanji", "\xFA\x5C", "\xF9\xA1"},
        {EucJPToShiftJIS, "kana", "\x8E\xB1\xA4\xA2", "ｱあ"},
        {EucJPToShiftJIS, "row 2 goes to the NEC row 13", "\xA2\xE2", "\x87\x90"},
        // A JIS X 0212 character is one: its code page 932 form, or 〓.
        {EucJPToShiftJIS, "an IBM kanji written after 0x8F", "\xB9\xE2\x8F\xF4\xFB\xB6\xB6",
            "高\xFB\xFC橋"},
        {EucJPToShiftJIS, "JIS X 0212 the code page lacks", "caf\x8F\xAB\xB1!", "caf〓!"},
        {EucJPToShiftJIS, "a lone 0x8F is copied",
            "\x8F"
            "a",
            "\x8F"
            "a"},
        {EucJPToJIS, "mixed", "a\xA4\xA2\x8E\xB1", "a\x1B$B$\"\x1B(I1\x1B(B"},
        {EucJPToJIS, "JIS X 0212", "\x8F\xAB\xB1\x8F\xF4\xFB",
            "\x1B$B\x22\x2E\x1B$(O\x7C\x62\x1B(B"},
        {JISToShiftJIS, "old and new JIS X 0208", "\x1B$@$\"\x1B(Ja\x1B$B$$\x1B(B", "あaい"},
        {JISToShiftJIS, "JIS X 0213 plane 1", "\x1B$(O\x2D\x21\x1B(B", "①"},
        {JISToShiftJIS, "shift out and in", "\x0E\x31\x0F\x31", "ｱ1"},
        {JISToShiftJIS, "a space in katakana mode stays a space", "\x1B(I1 2\x1B(B", "ｱ ｲ"},
        {JISToShiftJIS, "an unknown escape is copied", "\x1B$A!", "\x1B$A!"},
        {JISToShiftJIS, "a line break inside double-byte mode", "\x1B$B$\"\n$$\x1B(B", "あ\nい"},
        {JISToShiftJIS, "escape sequences only", "\x1B$B\x1B(B", ""},
        {JISToEucJP, "kana and kanji", "\x1B(I1\x1B$B$\"\x1B(B", "\x8E\xB1\xA4\xA2"},
        {HalfwidthKanaToFullwidth, "voiced", "ｶﾞ", "ガ"},
        {HalfwidthKanaToFullwidth, "semi-voiced before voiced", "ﾊﾟﾊﾞﾊ", "パバハ"},
        {HalfwidthKanaToFullwidth, "lone marks and 0xA0 stay", "ﾞﾟ\xA0", "ﾞﾟ\xA0"},
        {HalfwidthKanaToFullwidth, "no voiced wa in code page 932", "ﾜﾞ", "ワﾞ"},
        {HalfwidthKanaToFullwidth, "signs and double-byte text", "｢ｰ｣表ｱ", "「ー」表ア"},
        {FullwidthKanaToHalfwidth, "voiced", "ガパ。表", "ｶﾞﾊﾟ｡表"},
        {EucJPHalfwidthKanaToFullwidth, "voiced", "\x8E\xB6\x8E\xDE", "\xA5\xAC"},
        {EucJPFullwidthKanaToHalfwidth, "voiced", "\xA5\xAC\xA4\xA2", "\x8E\xB6\x8E\xDE\xA4\xA2"},
        {ShiftJISToEucJP, "empty", "", ""},
    };
    // Across the cases, JIS output emits an escape only when the character set changes and returns
    // to ASCII at the end. A code with no mapping becomes 0x222E, shown as 〓 in code page 932. A
    // lone lead byte, or a lone 0x8F in EUC-JP, is copied unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(Convert(c.convert, c.in), c.expected) << c.name;
}

TEST(JapaneseCodesTest, NearlyEqualRoundTripsThroughJISToTheNecRow)
{
    // ≒ has two code page 932 codes but one JIS code. Converting back picks the 0x87 0x90 form,
    // which Char shows to be the same character as 0x81 0xE0.
    std::string jis = Convert(ShiftJISToJIS, "≒");
    EXPECT_EQ(jis, "\x1B$B\x22\x62\x1B(B");
    EXPECT_EQ(Convert(JISToShiftJIS, jis), "\x87\x90");
    EXPECT_EQ(Char(0x87, 0x90), Char(0x81, 0xE0));
}

TEST(JapaneseCodesTest, UserDefinedAreaBecomesGeta)
{
    for (unsigned char lead = 0xF0; lead <= 0xF9; ++lead) {
        // With trail byte 0x80, every lead byte from 0xF0 to 0xF9 gives 0x222E.
        unsigned char a = lead, b = 0x80;
        ShiftJISToJISChar(a, b);
        EXPECT_EQ((a << 8) | b, 0x222E);
    }
}

} // namespace
