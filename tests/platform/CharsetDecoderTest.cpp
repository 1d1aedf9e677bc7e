// Pages' character sets decoded as browsers decode them: past a byte the
// set does not define, at the end of the text, EUC-JP with its three tables
// and ISO-2022-JP with its escapes.
#include "platform/text/CharsetDecoder.h"
#include "platform/text/EucJpDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

std::string Utf16Le(std::u16string_view text)
{
    std::string bytes;
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string Utf16Be(std::u16string_view text)
{
    std::string bytes;
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit >> 8);
        bytes += static_cast<char>(unit & 0xFF);
    }
    return bytes;
}

// Every case is decoded whole and cut in two at each of its bytes: the
// result never depends on where a piece ends.
TEST(CharsetDecoderTest, WhatTheSetDoesNotDefineIsReadAsABrowserReadsIt)
{
    const struct
    {
        const char* name;
        const char* charset;
        std::string bytes;
        std::u16string read;
    } cases[] = {
        // UTF-16 goes on from the next unit: the rest stays aligned.
        {"a lone high surrogate", "UTF-16LE",
            Utf16Le(u"<p>\xD800"
                    u"ABC</p>"),
            u"<p>\uFFFDABC</p>"},
        {"a lone low surrogate", "UTF-16LE",
            Utf16Le(u"a\xDC00"
                    u"b"),
            u"a\uFFFDb"},
        {"big-endian", "UTF-16BE",
            Utf16Be(u"a\xD800"
                    u"bc"),
            u"a\uFFFDbc"},
        {"a high surrogate at the end", "UTF-16LE", Utf16Le(u"a\xD800"), u"a\uFFFD"},
        {"an odd byte at the end", "UTF-16LE", Utf16Le(u"ab") + "c", u"ab\uFFFD"},
        // A letter held to see whether a mark follows is written.
        {"a letter at the end", "windows-1258", "<p>Viet", u"<p>Viet"},
        {"a mark that follows", "windows-1258", "Vie\xEC", u"Vi\u00E9"},
        {"a letter before an undefined byte", "windows-1255", "\xF9\xD9\xF9",
            u"\u05E9\uFFFD\u05E9"},
        // The gaps of the Windows sets are the C1 controls; other undefined
        // bytes are no character.
        {"windows-1252's five gaps", "windows-1252", "\x81\x8D\x8F\x90\x9D",
            u"\u0081\u008D\u008F\u0090\u009D"},
        {"ISO-8859-1 read as windows-1252", "ISO-8859-1", "a\x81\x80", u"a\u0081\u20AC"},
        {"windows-1250's gaps", "windows-1250", "\x83\x88", u"\u0083\u0088"},
        {"windows-874's gaps", "CP874", "\x81\xDB", u"\u0081\uFFFD"},
        {"an undefined byte of windows-1253", "windows-1253", "\xAA", u"\uFFFD"},
        // A double-byte set takes an undefined pair whole, but not an ASCII
        // byte after its first.
        {"an undefined Korean pair", "CP949", "a\xC9\xA1z", u"a\uFFFDz"},
        {"a first byte before ASCII", "CP949",
            "a\xC9"
            "Az",
            u"a\uFFFDAz"},
        // GBK's euro sign, which its supersets read too.
        {"the byte 0x80 of GBK", "GB18030", "1\x80\xFFz", u"1\u20AC\uFFFDz"},
    };
    for (const auto& c : cases) {
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            SCOPED_TRACE(std::string(c.name) + ", cut at " + std::to_string(cut));
            CCharsetDecoder decoder(c.charset);
            ASSERT_TRUE(decoder.IsOpen());
            std::u16string read;
            decoder.Decode(std::string_view(c.bytes).substr(0, cut), false, read);
            decoder.Decode(std::string_view(c.bytes).substr(cut), true, read);
            EXPECT_EQ(read, c.read);
        }
    }
}

// EUC-JP: JIS X 0208 as code page 932 holds it (the full-width tilde, the
// NEC signs), half-width katakana, and JIS X 0212 after 0x8F taking its two
// bytes with it; the IBM kanji that pages write after 0x8F too.
TEST(CharsetDecoderTest, EucJpIsReadWithItsThreeTables)
{
    const struct
    {
        const char* name;
        std::string bytes;
        std::u16string read;
    } cases[] = {
        {"JIS X 0208", "\xA4\xA2\xB4\xC1", u"\u3042\u6F22"},
        {"the tilde as code page 932 reads it", "\xA1\xC1", u"\uFF5E"},
        {"a NEC sign", "\xAD\xA1", u"\u2460"},
        {"half-width katakana", "\x8E\xB1\x8E\xDF", u"\uFF71\uFF9F"},
        {"JIS X 0212", "caf\x8F\xAB\xB1!", u"caf\u00E9!"},
        {"a tilde of JIS X 0212", "\x8F\xA2\xB7", u"\uFF5E"},
        {"an IBM kanji", "\xB9\xE2\x8F\xF4\xFB\xB6\xB6", u"\u9AD8\u9AD9\u6A4B"},
        {"an empty place of JIS X 0212", "\x8F\xA2\xA1x", u"\uFFFDx"},
        {"an empty place of JIS X 0208", "\xA9\xA1x", u"\uFFFDx"},
        {"a first byte before ASCII", "\xB9<p>", u"\uFFFD<p>"},
        {"0x8F before ASCII", "\x8F\xAB<", u"\uFFFD<"},
        {"a byte that begins nothing", "\x80\xFFz", u"\uFFFD\uFFFDz"},
        {"cut off at the end", "a\x8F\xAB", u"a\uFFFD"},
    };
    for (const auto& c : cases) {
        for (const char* charset : {"EUC-JP", "x-euc-jp"}) {
            for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
                SCOPED_TRACE(
                    std::string(c.name) + " in " + charset + ", cut at " + std::to_string(cut));
                CCharsetDecoder decoder(charset);
                ASSERT_TRUE(decoder.IsOpen());
                std::u16string read;
                decoder.Decode(std::string_view(c.bytes).substr(0, cut), false, read);
                decoder.Decode(std::string_view(c.bytes).substr(cut), true, read);
                EXPECT_EQ(read, c.read);
            }
        }
    }
    EXPECT_EQ(Jis0212ToUnicode(11, 17), u'\u00E9');
    EXPECT_EQ(Jis0212ToUnicode(2, 1), 0);
    EXPECT_EQ(Jis0212ToUnicode(0, 1), 0);
    EXPECT_EQ(Jis0212ToUnicode(95, 1), 0);
}

// ISO-2022-JP: each set after its escape, JIS X 0208 as code page 932 holds
// it. What no set in use takes is one U+FFFD and the rest reads as written:
// a byte above 0x7F, a line break between two-byte characters, a pair the
// table leaves empty, an escape that names no set (read again as text), an
// escape right after another, and an escape or a pair cut off at the end.
TEST(CharsetDecoderTest, Iso2022JpIsReadAsABrowserReadsIt)
{
    const struct
    {
        const char* name;
        std::string bytes;
        std::u16string read;
    } cases[] = {
        {"ASCII, kanji and ASCII again", "a\x1B$B$\"4A\x1B(Bb", u"a\u3042\u6F22b"},
        {"the older escape of JIS X 0208", "\x1B$@4A\x1B(B", u"\u6F22"},
        {"a NEC sign", "\x1B$B-!\x1B(B", u"\u2460"},
        {"JIS X 0201 Roman", "\x1B(J\\~a\x1B(B\\", u"\u00A5\u203Ea\\"},
        {"half-width katakana", "\x1B(I1_\x1B(B", u"\uFF71\uFF9F"},
        {"a byte above 0x7F",
            "\x1B$B4A\x9B"
            "4A\x1B(B",
            u"\u6F22\uFFFD\u6F22"},
        {"an escape never closed by ( B", "\x1B$B4A\x9B(B <a>",
            u"\u6F22\uFFFD\uFFFD\uFFFD\u91C8\uFFFD"},
        {"a line break between kanji", "\x1B$B4A\n4A\x1B(B", u"\u6F22\uFFFD\u6F22"},
        {"a row code page 932 leaves empty", "\x1B$Bu!~~\x1B(Bx", u"\uFFFD\uFFFDx"},
        {"an escape that names no set", "a\x1B$Zb", u"a\uFFFD$Zb"},
        {"an escape without a set's sign", "a\x1Bxb", u"a\uFFFDxb"},
        {"two escapes in a row", "\x1B(J\x1B(Ba", u"\uFFFDa"},
        {"shift out and in", "\x0E\x0F", u"\uFFFD\uFFFD"},
        {"a pair cut off at the end", "\x1B$B4", u"\uFFFD"},
        {"an escape cut off at the end", "a\x1B$", u"a\uFFFD$"},
        {"an escape cut off at its start", "a\x1B", u"a\uFFFD"},
        {"an escape cut off in kanji", "\x1B$B4A\x1B(", u"\u6F22\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        for (const char* charset : {"ISO-2022-JP", "csISO2022JP"}) {
            for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
                SCOPED_TRACE(
                    std::string(c.name) + " in " + charset + ", cut at " + std::to_string(cut));
                CCharsetDecoder decoder(charset);
                ASSERT_TRUE(decoder.IsOpen());
                std::u16string read;
                decoder.Decode(std::string_view(c.bytes).substr(0, cut), false, read);
                decoder.Decode(std::string_view(c.bytes).substr(cut), true, read);
                EXPECT_EQ(read, c.read);
            }
        }
    }
}

} // namespace
