// The sets pages are read in by the browsers' own tables: Big5, EUC-KR,
// gb18030 and the single-byte sets, with the bytes they do not define read
// as browsers read them, whole and cut into two pieces at each byte.
#include "platform/text/LegacyDecoders.h"
#include "platform/text/CharsetDecoder.h"
#include "platform/text/CharsetLabels.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(LegacyDecodersTest, EachSetIsReadAsBrowsersReadIt)
{
    const struct
    {
        const char* name;
        const char* charset;
        std::string bytes;
        std::u16string read;
    } cases[] = {
        // Big5 by the browsers' table: the euro sign, the control pictures,
        // the full-width signs, the letters with a mark, a character beyond
        // the basic plane.
        {"a price in euros", "Big5",
            "\xA3\xE1"
            "10",
            u"\u20AC10"},
        {"a control picture", "Big5", "\xA3\xC0", u"\u2400"},
        {"full-width signs", "Big5", "\xA2\x44\xA2\x46\xA2\x47\xA1\xE3\xA2\x40\xA1\xC3",
            u"\uFFE5\uFFE0\uFFE1\uFF5E\uFF3C\uFFE3"},
        {"a letter with its mark", "Big5", "\x88\x62\x88\xA5", u"\u00CA\u0304\u00EA\u030C"},
        {"beyond the basic plane", "Big5", "\x87\x45", u"\U00027267"},
        {"an empty place with an ASCII second byte", "Big5", "\x81\x40z", u"\uFFFD@z"},
        {"an empty place", "Big5", "\x81\xA1z", u"\uFFFDz"},
        {"a byte that begins nothing", "Big5", "\x80\xFFz", u"\uFFFD\uFFFDz"},
        {"cut off at the end", "Big5", "a\xA4", u"a\uFFFD"},
        // EUC-KR: an empty place takes both bytes, unless the second is
        // ASCII.
        {"Korean", "EUC-KR", "\xC7\xD1\xB1\xB9", u"\uD55C\uAD6D"},
        {"an extended pair", "EUC-KR", "\x81\x41", u"\uAC02"},
        {"an empty place", "EUC-KR", "\xA2\xE8zzz", u"\uFFFDzzz"},
        {"an ASCII second byte", "EUC-KR",
            "\xC9"
            "Az",
            u"\uFFFDAz"},
        // gb18030: the euro sign, the two-byte table, the four-byte form
        // and its ranges, and what a four-byte form cut short leaves.
        {"the euro sign", "gb18030", "1\x80", u"1\u20AC"},
        {"the ideographic space", "gb18030", "\xA3\xA0", u"\u3000"},
        {"two-byte characters", "gb18030", "\xD6\xD0\xCE\xC4\xFE\x51", u"\u4E2D\u6587\uE816"},
        {"four-byte characters", "gb18030", "\x81\x30\x81\x30\x84\x31\xA4\x39\x81\x35\xF4\x37",
            u"\u0080\uFFFF\uE7C7"},
        {"beyond the basic plane", "gb18030", "\x90\x30\x81\x30\xE3\x32\x9A\x35",
            u"\U00010000\U0010FFFF"},
        {"a four-byte form past the ranges", "gb18030", "\x84\x32\xA4\x39z", u"\uFFFDz"},
        {"a four-byte form cut short", "gb18030", "ab\x81\x30\x7A", u"ab\uFFFD0z"},
        {"a third byte that ends it", "gb18030", "\x81\x30\x81 ", u"\uFFFD0\uFFFD "},
        {"cut off at the end", "gb18030", "ab\x81\x30\x81", u"ab\uFFFD"},
        {"a byte that begins nothing", "gb18030", "\xFFz", u"\uFFFDz"},
        // Single-byte sets by their tables.
        {"macintosh", "macintosh", "\xC6\xF0", u"\u2206\uF8FF"},
        {"x-mac-cyrillic", "x-mac-cyrillic", "\xFF\x80", u"\u20AC\u0410"},
        {"KOI8-U", "KOI8-U", "\xAE\xBE", u"\u045E\u040E"},
        {"windows-1255", "windows-1255", "\xCA\xF9", u"\u05BA\u05E9"},
        {"windows-1258 leaves a mark apart", "windows-1258", "Vie\xEC", u"Vie\u0301"},
        {"windows-1252's gaps", "windows-1252", "\x81\x8D\x8F\x90\x9D\x80",
            u"\u0081\u008D\u008F\u0090\u009D\u20AC"},
        {"windows-874's gaps", "windows-874", "\x81\xDB", u"\u0081\uFFFD"},
        {"an undefined byte", "ISO-8859-3", "\xA5", u"\uFFFD"},
        // UTF-8: each maximal part of what is no character is one U+FFFD.
        {"UTF-8 no character", "UTF-8",
            "\xE3\x81"
            "a\xED\xA0\x80\xF4\x90\x80\x80\xF0\x9F\x98\x80",
            u"\uFFFDa\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\U0001F600"},
        {"UTF-8 cut off at the end", "UTF-8", "a\xF0\x9F\x98", u"a\uFFFD"},
        // UTF-16 goes on from the next unit.
        {"a lone high surrogate", "UTF-16LE",
            std::string("a\0\0\xD8"
                        "b\0",
                6),
            u"a\uFFFDb"},
        {"a lone low surrogate", "UTF-16BE", std::string("\xDC\0\0b", 4), u"\uFFFDb"},
        {"a pair", "UTF-16BE", std::string("\xD8\x3D\xDE\x00", 4), u"\U0001F600"},
        {"an odd byte at the end", "UTF-16LE", std::string("a\0b", 3), u"a\uFFFD"},
    };
    for (const auto& c : cases) {
        const NamedCharset* set = CharsetOfName(c.charset);
        ASSERT_NE(set, nullptr) << c.charset;
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            SCOPED_TRACE(
                std::string(c.name) + " in " + c.charset + ", cut at " + std::to_string(cut));
            CCharsetDecoder decoder(*set);
            ASSERT_TRUE(decoder.IsOpen());
            std::u16string read;
            decoder.Decode(std::string_view(c.bytes).substr(0, cut), false, read);
            decoder.Decode(std::string_view(c.bytes).substr(cut), true, read);
            EXPECT_EQ(read, c.read);
        }
    }
}

// A page is read by the set its name means to a browser; the names the
// decoder takes itself (ISO-8859-1, ASCII) by the same table.
TEST(LegacyDecodersTest, NamesBrowsersKnowOpenTheirTables)
{
    for (const char* label : {"big5-hkscs", "cn-big5", "ks_c_5601-1987", "gbk", "x-gbk", "mac",
             "x-mac-ukrainian", "koi8-ru", "tis-620"}) {
        SCOPED_TRACE(label);
        const NamedCharset* set = CharsetNamed(label, CharsetReader::Browser);
        ASSERT_NE(set, nullptr);
        EXPECT_TRUE(CCharsetDecoder(*set).IsOpen());
    }
    // Read elsewhere, or not at all.
    for (const char* label : {"shift_jis", "iso-2022-kr"}) {
        SCOPED_TRACE(label);
        EXPECT_FALSE(CCharsetDecoder(*CharsetNamed(label, CharsetReader::Browser)).IsOpen());
    }
    std::u16string read;
    CCharsetDecoder latin1("ISO-8859-1");
    latin1.Decode("\x80\xE9\x81", true, read);
    EXPECT_EQ(read, u"\u20AC\u00E9\u0081");
}

} // namespace
