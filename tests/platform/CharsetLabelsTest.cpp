// The names of character sets as each reader takes them: the readers differ
// on purpose, and one table holds them all.
#include "platform/text/CharsetLabels.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

std::string Describe(const NamedCharset* named)
{
    if (!named)
        return "unknown";
    return std::to_string(static_cast<int>(named->kind)) + " " + named->name;
}

std::string Expected(CharsetKind kind, const char* name)
{
    return std::to_string(static_cast<int>(kind)) + " " + name;
}

} // namespace

// A page naming a set browsers do not know is read as if it named nothing
// (the program takes "cp932" too, which no browser knows);
// the decoder reads only ISO-8859-1, ASCII and the Japanese sets by names of
// its own and leaves the rest to the C library; a bookmark file keeps the
// Japanese names it has always been judged by.
TEST(CharsetLabelsTest, EachReaderTakesItsOwnNames)
{
    const std::string unknown = "unknown";
    const struct
    {
        std::string_view name;
        std::string browser;
        std::string decoder;
        std::string bookmarkFile;
        // The program's own reading of a page, where it differs from a
        // browser's.
        std::string page = "as a browser";
    } cases[] = {
        {"Shift_JIS", Expected(CharsetKind::ShiftJis, "Shift_JIS"), unknown,
            Expected(CharsetKind::ShiftJis, "Shift_JIS")},
        // No browser knows it: a saved page naming it names nothing.
        {"cp932", unknown, unknown, Expected(CharsetKind::ShiftJis, "Shift_JIS"),
            Expected(CharsetKind::ShiftJis, "Shift_JIS")},
        {"csWindows31J", unknown, unknown, Expected(CharsetKind::ShiftJis, "Shift_JIS")},
        {"EUC-JP", Expected(CharsetKind::EucJp, "EUC-JP"), Expected(CharsetKind::EucJp, "EUC-JP"),
            Expected(CharsetKind::EucJp, "EUC-JP")},
        {"eucjp", unknown, Expected(CharsetKind::EucJp, "EUC-JP"),
            Expected(CharsetKind::EucJp, "EUC-JP")},
        {"cseucpkdfmtjapanese", Expected(CharsetKind::EucJp, "EUC-JP"), unknown,
            Expected(CharsetKind::EucJp, "EUC-JP")},
        {"CSISO2022JP", Expected(CharsetKind::Iso2022Jp, "ISO-2022-JP"),
            Expected(CharsetKind::Iso2022Jp, "ISO-2022-JP"),
            Expected(CharsetKind::Iso2022Jp, "ISO-2022-JP")},
        {"jis", unknown, unknown, Expected(CharsetKind::Iso2022Jp, "ISO-2022-JP")},
        {"x-unicode20utf8", Expected(CharsetKind::Utf8, "UTF-8"), unknown, unknown},
        {"unicode", Expected(CharsetKind::Utf16Le, "UTF-16LE"), unknown, unknown},
        {"utf-16", Expected(CharsetKind::Utf16Le, "UTF-16LE"), unknown,
            Expected(CharsetKind::Utf16Le, "UTF-16LE")},
        {"Latin1", Expected(CharsetKind::SingleByte, "windows-1252"),
            Expected(CharsetKind::SingleByte, "windows-1252"), unknown},
        {"cp819", Expected(CharsetKind::SingleByte, "windows-1252"), unknown, unknown},
        {"gb2312", Expected(CharsetKind::Gb18030, "gb18030"), unknown, unknown},
        {"x-user-defined", Expected(CharsetKind::UserDefined, "windows-1252"), unknown, unknown},
        // Sets browsers refuse to decode: a page naming one shows as U+FFFD.
        {"iso-2022-kr", Expected(CharsetKind::Replacement, "replacement"), unknown, unknown},
        {"HZ-GB-2312", Expected(CharsetKind::Replacement, "replacement"), unknown, unknown},
        {"big5-hkscs", Expected(CharsetKind::Big5, "Big5"), unknown, unknown},
        {"ks_c_5601-1987", Expected(CharsetKind::EucKr, "EUC-KR"), unknown, unknown},
        {"x-mac-ukrainian", Expected(CharsetKind::SingleByte, "x-mac-cyrillic"), unknown, unknown},
        {"", unknown, unknown, unknown},
        // Compared by length: what follows a zero byte is part of the name.
        {std::string_view("utf-8\0", 6), unknown, unknown, unknown},
        {std::string_view("\0", 1), unknown, unknown, unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(Describe(CharsetNamed(c.name, CharsetReader::Browser)), c.browser);
        EXPECT_EQ(Describe(CharsetNamed(c.name, CharsetReader::Decoder)), c.decoder);
        EXPECT_EQ(Describe(CharsetNamed(c.name, CharsetReader::BookmarkFile)), c.bookmarkFile);
        EXPECT_EQ(Describe(CharsetNamed(c.name, CharsetReader::Page)),
            c.page == "as a browser" ? c.browser : c.page);
    }
    // Each set is found again by its own name.
    for (const char* name : {"windows-1252", "Big5", "EUC-KR", "gb18030", "UTF-16BE", "KOI8-U"}) {
        ASSERT_NE(CharsetOfName(name), nullptr) << name;
        EXPECT_STREQ(CharsetOfName(name)->name, name);
    }
    EXPECT_EQ(CharsetOfName("big5"), nullptr);
}
