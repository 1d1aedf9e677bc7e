#include "platform/text/CodePage.h"
#include "platform/errors/WinError.h"
#include "platform/text/CharsetDecoder.h"
#include "platform/text/QtText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(CodePageTest, Cp932TableFollowsWindows)
{
    struct Case
    {
        const char* bytes;
        char16_t unicode;
    } cases[] = {
        {"\x80", 0x0080},     {"\xA0", 0xF8F0},     {"\xFD", 0xF8F1},     {"\xFF", 0xF8F3},
        {"\xB1", 0xFF71},     {"\x5C", 0x005C},     {"\x7E", 0x007E},     {"\x81\x60", 0xFF5E},
        {"\x81\x5F", 0xFF3C}, {"\x87\x90", 0x2252}, {"\xED\x40", 0x7E8A}, {"\xFA\x40", 0x2170},
        {"\xF0\x40", 0xE000}, {"\xF9\xFC", 0xE757}, {"\x95\x5C", 0x8868},
    };
    for (const Case& c : cases) {
        std::u16string wide = Cp932ToUtf16(c.bytes);
        ASSERT_EQ(wide.size(), 1u) << c.bytes;
        EXPECT_EQ(static_cast<int>(wide[0]), static_cast<int>(c.unicode)) << c.bytes;
    }
}

// Qt's strings get the text decoded straight into them, sized for the bytes
// and cut to the units written: the cut must land where the decoding ended,
// whether double-byte characters shortened the text or not.
TEST(CodePageTest, QtStringsDecodeAsTheWholeTextHelper)
{
    const std::string cases[] = {
        "", "plain ASCII label",
        "\x95\x5C\x8E\xA6\x82\xB5", // three double-byte characters
        "\xB1\xB2 half-width", // single-byte katakana
        "a\x81", // a lead byte at the end
        "\x85\x40x", // an undefined double-byte code
        std::string("nul\0inside", 10), // a zero byte is a character
        std::string(300, '\x82') + "\xA0", // long, odd byte count
    };
    for (const std::string& bytes : cases) {
        const std::u16string expected = Cp932ToUtf16(bytes);
        const QString text = ToQString(std::string_view(bytes));
        EXPECT_FALSE(text.isNull());
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                      static_cast<std::size_t>(text.size())),
            expected)
            << bytes;
        EXPECT_EQ(FromQString(text), CString(Utf16ToCp932(expected))) << bytes;
    }
}

TEST(CodePageTest, DuplicatesEncodeAsWindowsDoes)
{
    // JIS X 0208 before NEC row 13, NEC row 13 before the IBM extensions, the
    // IBM extensions before the NEC-selected ones.
    struct Case
    {
        char16_t unicode;
        const char* bytes;
    } cases[] = {
        {0x2252, "\x81\xE0"},
        {0x2235, "\x81\xE6"},
        {0x2160, "\x87\x54"},
        {0x2170, "\xFA\x40"},
        {0xFFE2, "\x81\xCA"},
        {0x7E8A, "\xFA\x5C"},
        {0xFF5E, "\x81\x60"},
        {0x2603, "?"},
    };
    for (const Case& c : cases) {
        std::u16string wide(1, c.unicode);
        EXPECT_EQ(Utf16ToCp932(wide), c.bytes) << std::hex << static_cast<int>(c.unicode);
    }
}

// Characters without a form of their own are written as Windows writes them
// into code page 932, by its published best-fit table, and as JIS writes the
// characters that Linux and Mac input methods type for the code page's own.
TEST(CodePageTest, CharactersWithoutAFormTakeTheirBestFit)
{
    struct Case
    {
        char16_t unicode;
        const char* bytes;
        bool sameCharacter;
    } cases[] = {
        {0x301C, "\x81\x60", true}, // wave dash
        {0x2016, "\x81\x61", true}, // double vertical line
        {0x2212, "\x81\x7C", true}, // minus sign
        {0x2014, "\x81\x5C", true}, // em dash
        {0x00A2, "\x81\x91", true}, // cent sign
        {0x00A3, "\x81\x92", true}, // pound sign
        {0x00AC, "\x81\xCA", true}, // not sign
        {0x00E9, "e", false},
        {0x00C5, "A", false},
        {0x00DF, "s", false},
        {0x00A5, "\\", false},
        {0x00AB, "\x81\xE1", false},
        {0x00B7, "\x81\x45", false},
        {0x3094, "\x83\x94", false},
    };
    for (const Case& c : cases) {
        const std::u16string wide(1, c.unicode);
        EXPECT_EQ(Utf16ToCp932(wide), c.bytes) << std::hex << static_cast<int>(c.unicode);
        char out[8];
        BOOL used = TRUE;
        int n = WideCharToMultiByte(932, 0, wide.data(), 1, out, sizeof out, nullptr, &used);
        EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), c.bytes);
        // A best fit is no default character.
        EXPECT_FALSE(used);
        // The caller that refuses best fits gets the default character.
        n = WideCharToMultiByte(
            932, WC_NO_BEST_FIT_CHARS, wide.data(), 1, out, sizeof out, "*", &used);
        EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), "*");
        EXPECT_TRUE(used);
        std::vector<std::size_t> changedAt;
        EXPECT_EQ(Utf16ToCp932(u"ab" + wide, 0, nullptr, &changedAt), std::string("ab") + c.bytes);
        EXPECT_EQ(
            changedAt, c.sameCharacter ? std::vector<std::size_t>() : std::vector<std::size_t> {2})
            << std::hex << static_cast<int>(c.unicode);
    }
    // Code page 932's own characters are never a stand-in, and the default
    // character is always a change.
    std::vector<std::size_t> changedAt;
    EXPECT_EQ(Utf16ToCp932(
                  u"\uFF5E\u2603x\U0001F600", WC_COMPOSITECHECK | WC_DEFAULTCHAR, " ", &changedAt),
        "\x81\x60 x ");
    EXPECT_EQ(changedAt, (std::vector<std::size_t> {2, 4}));
    // A letter and its combining mark compose before the best fit is taken.
    changedAt.clear();
    EXPECT_EQ(
        Utf16ToCp932(u"e\u0301\u304B\u3099", WC_COMPOSITECHECK | WC_DEFAULTCHAR, " ", &changedAt),
        "eが");
    EXPECT_EQ(changedAt, (std::vector<std::size_t> {0}));
    // File names never take a stand-in: a name is exact or escaped.
    EXPECT_EQ(FromFileSystemPath(u8"\u301C\u00E9"), CString("%E3%80%9C%C3%A9"));
}

// The conversion written over its own UTF-8 input reads as the one through
// UTF-16, wherever ASCII, long runs, combining marks and undecodable bytes
// fall, and reports the same changes.
TEST(CodePageTest, InPlaceConversionOfUtf8ReadsAsTheWholeConversion)
{
    const std::string pieces[] = {"a", " ", "\n", u8"\u3042", u8"\u30A2\u30F3\u30C6\u30CA",
        u8"\u00E9", "e\xCC\x81", u8"\u304B\u3099", "\xCC\x81", u8"\u301C", u8"\u2603",
        "\xF0\x9F\x98\x80", "\xC3", "\xFF", "\xE3\x81", u8"\uFF71", u8"\u6F22\u0301",
        "e\xCC\x81\xCC\x81", u8"\uFFFD", "\xED\xA0\x80", "\xE0\x80\x80", "\xEF\xBF",
        std::string(5000, 'x'), [] {
            std::string run;
            for (int i = 0; i < 3000; ++i)
                run += u8"\u6F22";
            return run;
        }()};
    std::mt19937 random(44);
    const DWORD flagSets[] = {0, WC_COMPOSITECHECK | WC_DEFAULTCHAR | WC_SEPCHARS};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (int n = static_cast<int>(random() % 12); n > 0; --n)
            text += pieces[random() % (sizeof pieces / sizeof *pieces)];
        for (DWORD flags : flagSets) {
            std::vector<std::size_t> expectedChanges;
            const std::string expected
                = Utf16ToCp932(Utf8ToUtf16(text), flags, " ", &expectedChanges);
            std::string inPlace = text;
            std::vector<std::size_t> changes;
            inPlace.resize(
                Utf8ToCp932InPlace(inPlace.data(), inPlace.size(), flags, ' ', &changes));
            ASSERT_EQ(inPlace, expected) << round;
            ASSERT_EQ(changes, expectedChanges) << round;
            // The strict form converts the same where the text is strict
            // UTF-8 and refuses it exactly where it is not.
            std::string strict = text;
            std::vector<std::size_t> strictChanges;
            std::size_t written = 0;
            const bool valid = StrictUtf8ToCp932InPlace(
                strict.data(), strict.size(), flags, ' ', &strictChanges, written);
            ASSERT_EQ(valid, FormOfUtf8(text) != Utf8Form::No) << round;
            if (valid) {
                ASSERT_EQ(strict.substr(0, written), expected) << round;
                ASSERT_EQ(strictChanges, expectedChanges) << round;
            }
        }
    }
}

// Whether bytes are strict UTF-8, and hold a character of three bytes or
// more, wherever in the runs of ASCII a character or a fault falls: the
// answer of decoding them and writing them back.
TEST(CodePageTest, FormOfUtf8TellsStrictUtf8AndWideCharacters)
{
    const std::string pieces[] = {u8"\u00E9", u8"\u3042", "\xF0\x9F\x98\x80", u8"\uFFFD",
        "\xC0\xAF", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3", "\xE3\x81",
        "\x80", "\xFF", "\xE3\x81\x41"};
    std::mt19937 random(6);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (int n = static_cast<int>(random() % 4); n > 0; --n) {
            text += std::string(random() % 40, 'a');
            text += pieces[random() % (sizeof pieces / sizeof *pieces)];
        }
        text += std::string(random() % 20, 'z');
        const bool valid = Utf16ToUtf8(Utf8ToUtf16(text)) == text;
        const bool wide = valid
            && std::any_of(text.begin(), text.end(),
                [](char c) { return static_cast<unsigned char>(c) >= 0xE0; });
        const Utf8Form expected
            = !valid ? Utf8Form::No : wide ? Utf8Form::WithWideCharacters : Utf8Form::Yes;
        // In a block of its own size, so that a read past its end shows.
        const std::unique_ptr<char[]> exact(new char[text.size()]);
        std::memcpy(exact.get(), text.data(), text.size());
        ASSERT_EQ(FormOfUtf8(std::string_view(exact.get(), text.size())), expected) << round;
    }
}

// Sets that pages name are decoded by the C library's tables; ISO-8859-1 as
// the windows-1252 that browsers take it for.
TEST(CodePageTest, DeclaredCharacterSetsDecode)
{
    std::u16string wide;
    ASSERT_TRUE(DecodeCharset("ISO-8859-1", "cr\xE8me \x80", wide));
    EXPECT_EQ(wide, u"cr\u00E8me \u20AC");
    ASSERT_TRUE(DecodeCharset("windows-1251", "\xC0\xE1", wide));
    EXPECT_EQ(wide, u"\u0410\u0431");
    // A byte the set does not define, and a sequence cut off at the end.
    ASSERT_TRUE(DecodeCharset("UTF-8",
        "a\xFF"
        "b\xE3",
        wide));
    EXPECT_EQ(wide, u"a\uFFFDb\uFFFD");
    EXPECT_FALSE(DecodeCharset("no-such-set", "a", wide));
    EXPECT_FALSE(DecodeCharset("UTF-8//IGNORE", "a", wide));
}

// A large page is decoded a piece at a time: a character cut between two
// pieces (a Korean syllable, a surrogate pair of UTF-16, a shift sequence)
// decodes as it does in one piece; cut off at the very end it is U+FFFD.
TEST(CodePageTest, ACharacterCutBetweenPiecesDecodesWhole)
{
    const struct
    {
        const char* charset;
        std::string bytes;
        std::u16string whole;
    } cases[] = {
        {"EUC-KR", "a\xC7\xD1\xB1\xB9!", u"a\uD55C\uAD6D!"},
        {"UTF-16LE", std::string("<\0\x3D\xD8\x00\xDE>\0", 8), u"<\U0001F600>"},
        {"GB18030", "\x95\x32\x82\x36x", u"\U00020000x"},
        {"ISO-2022-JP", "\x1B$B$\"\x1B(Bz", u"\u3042z"},
    };
    for (const auto& c : cases) {
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            SCOPED_TRACE(std::string(c.charset) + " cut at " + std::to_string(cut));
            CCharsetDecoder decoder(c.charset);
            ASSERT_TRUE(decoder.IsOpen());
            std::u16string wide;
            decoder.Decode(std::string_view(c.bytes).substr(0, cut), false, wide);
            decoder.Decode(std::string_view(c.bytes).substr(cut), true, wide);
            EXPECT_EQ(wide, c.whole);
        }
    }
    CCharsetDecoder decoder("EUC-KR");
    std::u16string wide;
    decoder.Decode("a\xC7", false, wide);
    decoder.Decode("", true, wide);
    EXPECT_EQ(wide, u"a\uFFFD");
    EXPECT_FALSE(CCharsetDecoder("UTF-8//IGNORE").IsOpen());
}

TEST(CodePageTest, EveryDecodedCharacterEncodesBackToAnEquivalentForm)
{
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0)
            continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F)
                continue;
            const unsigned char bytes[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            char16_t u = Cp932ToUnicode(bytes, 2);
            if (u == 0)
                continue;
            unsigned char back[2];
            int n = Cp932FromUnicode(u, back);
            ASSERT_GT(n, 0);
            ASSERT_EQ(Cp932ToUnicode(back, static_cast<std::size_t>(n)), u);
        }
    }
}

TEST(CodePageTest, MultiByteToWideCharSizesAndErrors)
{
    const char* text = "表a";
    EXPECT_EQ(MultiByteToWideChar(932, 0, text, -1, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(932, 0, text, 3, nullptr, 0), 2);
    char16_t small[1];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(932, 0, text, -1, small, 1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    char16_t out[3];
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, out, 3), 3);
    EXPECT_EQ(out[0], 0x8868);
    EXPECT_EQ(out[1], u'a');
    EXPECT_EQ(out[2], 0);

    // An undefined double-byte code and a lead byte at the end.
    EXPECT_EQ(Cp932ToUtf16("\x85\x40"), std::u16string(1, 0x30FB));
    EXPECT_EQ(Cp932ToUtf16("a\x81"), u"a\u30FB");
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "\x85\x40", 2, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(MultiByteToWideChar(932, 0, text, 0, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", 1, nullptr, 0), 0);
}

TEST(CodePageTest, WideCharToMultiByteDefaultCharacterAndCompositeCheck)
{
    BOOL used = FALSE;
    char out[16];
    const char16_t* snowman = u"a\u2603";
    int n = WideCharToMultiByte(932, 0, snowman, 2, out, sizeof out, nullptr, &used);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), "a?");
    EXPECT_TRUE(used);
    n = WideCharToMultiByte(932, 0, snowman, 2, out, sizeof out, "*", &used);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), "a*");

    // か followed by the combining voiced mark becomes が with the composite check.
    const char16_t* decomposed = u"\u304B\u3099";
    n = WideCharToMultiByte(932, WC_COMPOSITECHECK, decomposed, 2, out, sizeof out, nullptr, &used);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), "が");
    EXPECT_FALSE(used);

    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, out, sizeof out, "?", nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    const char16_t lone[] = {0xD800, 0};
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 1, out, sizeof out, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    n = WideCharToMultiByte(CP_UTF8, 0, lone, 1, out, sizeof out, nullptr, nullptr);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), "\xEF\xBF\xBD");
}

TEST(CodePageTest, Utf8RoundTripAndInvalidSequences)
{
    const std::string utf8 = u8"ブックマーク \U0001F600";
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(utf8)), utf8);
    EXPECT_EQ(Cp932ToUtf8("ブックマーク"), u8"ブックマーク");
    EXPECT_EQ(Utf8ToCp932(u8"ブックマーク"), "ブックマーク");
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");
    EXPECT_EQ(Utf8ToUtf16("\xE3\x81"), u"\uFFFD");
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD");
}

TEST(CodePageTest, FileSystemNamesAreExactAndReversible)
{
    struct Case
    {
        std::string program;
        std::string disk;
    } cases[] = {
        {"/home/a/ブックマーク.qbd", u8"/home/a/ブックマーク.qbd"},
        {"100%.txt", "100%.txt"},
        {"a%20b", "a%20b"},
        {"%25E3", "%E3"},
        {"%E3%80%9C", "\xE3\x80\x9C"}, // WAVE DASH has no code page 932 form
        {"x%FF", "x\xFF"},
        {"表\\", u8"表\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToFileSystemPath(c.program), c.disk) << c.program;
        EXPECT_EQ(FromFileSystemPath(c.disk), CString(c.program)) << c.disk;
    }
    // A '%' that would read as an escape is escaped itself.
    EXPECT_EQ(ToFileSystemPath("%25"), "%");
    // Every name on disk survives the trip to the program and back.
    const std::string disk[] = {"%41", "%25", "a%", "\xFF\xFE", u8"\u301C\u00E9", u8"x%E3"};
    for (const std::string& name : disk)
        EXPECT_EQ(ToFileSystemPath(FromFileSystemPath(name).Str()), name) << name;
}

} // namespace
