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
    return std::to_string(static_cast<int>(named->kind)) + " " + named->libraryName;
}

std::string Expected(CharsetKind kind, const char* libraryName = "")
{
    return std::to_string(static_cast<int>(kind)) + " " + libraryName;
}

} // namespace

// A page naming a set browsers do not know is read as if it named nothing;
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
    } cases[] = {
        {"Shift_JIS", Expected(CharsetKind::ShiftJis), unknown, Expected(CharsetKind::ShiftJis)},
        {"csWindows31J", unknown, unknown, Expected(CharsetKind::ShiftJis)},
        {"EUC-JP", Expected(CharsetKind::EucJp), Expected(CharsetKind::EucJp),
            Expected(CharsetKind::EucJp)},
        {"eucjp", unknown, Expected(CharsetKind::EucJp), Expected(CharsetKind::EucJp)},
        {"cseucpkdfmtjapanese", Expected(CharsetKind::EucJp), unknown,
            Expected(CharsetKind::EucJp)},
        {"CSISO2022JP", Expected(CharsetKind::Iso2022Jp), Expected(CharsetKind::Iso2022Jp),
            Expected(CharsetKind::Iso2022Jp)},
        {"jis", unknown, unknown, Expected(CharsetKind::Iso2022Jp)},
        {"x-unicode20utf8", Expected(CharsetKind::Utf8), unknown, unknown},
        {"unicode", Expected(CharsetKind::Utf16Le), unknown, unknown},
        {"utf-16", Expected(CharsetKind::Utf16Le), unknown, Expected(CharsetKind::Utf16Le)},
        {"Latin1", Expected(CharsetKind::Library, "WINDOWS-1252"),
            Expected(CharsetKind::Library, "WINDOWS-1252"), unknown},
        {"cp819", Expected(CharsetKind::Library, "WINDOWS-1252"), unknown, unknown},
        {"gb2312", Expected(CharsetKind::Library, "GB18030"), unknown, unknown},
        {"x-user-defined", Expected(CharsetKind::UserDefined, "WINDOWS-1252"), unknown, unknown},
        {"iso-2022-kr", unknown, unknown, unknown},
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
    }
}
