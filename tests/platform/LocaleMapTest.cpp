/*
 * Checks LCMapStringA's mapping between full-width and half-width forms under a Japanese user
 * locale, along with its length and error rules. The Map helper runs the usual two-call pattern:
 * it asks for the size, then maps into exactly that many bytes. Each case table is then checked
 * against that helper.
 */
#include "platform/locale/LocaleMap.h"
#include "platform/errors/WinError.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Map(DWORD flags, const std::string& text)
{
    // A zero target length asks only for the size the result needs. Nothing is written.
    int needed = LCMapStringA(
        LOCALE_USER_DEFAULT, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // Returns a marker string rather than an empty one, so a sizing failure cannot pass as a case
    // that expects empty output.
    if (needed <= 0)
        return "<failed>";
    // The source length is passed explicitly, not as -1, so no terminating zero is counted or
    // mapped. The string therefore holds only the mapped characters.
    std::string out(static_cast<std::size_t>(needed), '\0');
    int written = LCMapStringA(
        LOCALE_USER_DEFAULT, flags, text.data(), static_cast<int>(text.size()), out.data(), needed);
    // A second call that writes a different count than the first one reported would leave stray
    // zeros or cut the result, so the two counts must agree.
    EXPECT_EQ(written, needed);
    return out;
}

TEST(LocaleMapTest, UserLocaleIsJapanese)
{
    // The other tests pass LOCALE_USER_DEFAULT, so their expected results hold only if the user
    // locale is this one.
    EXPECT_EQ(GetUserDefaultLCID(), 0x0411u);
}

TEST(LocaleMapTest, HalfwidthMapsLettersSignsAndKatakana)
{
    struct Case
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"ＡＢＣｘｙｚ０１９", "ABCxyz019"}, {"！＃＄％＆（）＝～＼　", "!#$%&()=~\\ "},
        {"＂＇", "\"'"}, // code page 932 holds these only as extensions
        {"ガパヴ", "ｶﾞﾊﾟｳﾞ"}, // voiced katakana become two characters
        {"アッー「」、。・゛゜", "ｱｯｰ｢｣､｡･ﾞﾟ"},
        {"あ漢字ABC", "あ漢字ABC"}, // no half-width form: unchanged
        {"￥￠", "￥￠"}, // half-width forms that code page 932 cannot hold
        {"\x80\xA0\xFD", "\x80\xA0\xFD"}, {"a\x81", "a\x81"}, // a lead byte without its trail byte
    };
    // The source text is streamed into the failure message, so a failing row can be told apart
    // from the others.
    for (const Case& c : cases)
        EXPECT_EQ(Map(LCMAP_HALFWIDTH, c.text), c.expected) << c.text;
}

TEST(LocaleMapTest, FullwidthJoinsVoicingMarks)
{
    struct Case
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"ABC xyz 09", "ＡＢＣ　ｘｙｚ　０９"},
        {"\"'\\~", "＂＇＼～"},
        {"ｶﾞﾊﾟﾊﾞｳﾞｱ", "ガパバヴア"},
        {"ﾜﾞ", "ワ゛"}, // code page 932 has no voiced wa
        {"ﾞｱﾟ", "゛ア゜"},
        {"アあ漢", "アあ漢"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Map(LCMAP_FULLWIDTH, c.text), c.expected) << c.text;
}

TEST(LocaleMapTest, LengthsAndErrorsFollowWindows)
{
    const char* text = "ＡＢ";
    // -1 counts the terminating zero, which is mapped too.
    EXPECT_EQ(LCMapStringA(0x0409, LCMAP_HALFWIDTH, text, -1, nullptr, 0), 3);
    char out[8] = {};
    EXPECT_EQ(LCMapStringA(0x0409, LCMAP_HALFWIDTH, text, -1, out, 8), 3);
    EXPECT_STREQ(out, "AB");

    struct Case
    {
        DWORD flags;
        int sourceLength;
        int targetLength;
        DWORD error;
    } cases[] = {
        {LCMAP_HALFWIDTH, -1, 2, ERROR_INSUFFICIENT_BUFFER},
        {LCMAP_HALFWIDTH | LCMAP_FULLWIDTH, -1, 8, ERROR_INVALID_FLAGS},
        {0, -1, 8, ERROR_INVALID_FLAGS},
        {LCMAP_HALFWIDTH | 0x100, -1, 8, ERROR_INVALID_FLAGS},
        {LCMAP_HALFWIDTH, 0, 8, ERROR_INVALID_PARAMETER},
        {LCMAP_HALFWIDTH, -2, 8, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        // The last error is cleared before each call. Otherwise an error code left over from an
        // earlier case could match by chance.
        SetLastError(0);
        // Each row fails with 0. A target of 2 cannot hold the 3 units. Setting both width flags,
        // setting none, or adding an unknown bit are all flag errors. A source length of 0, or
        // below -1, is a parameter error.
        EXPECT_EQ(
            LCMapStringA(LOCALE_USER_DEFAULT, c.flags, text, c.sourceLength, out, c.targetLength),
            0);
        EXPECT_EQ(GetLastError(), c.error)
            << c.flags << " " << c.sourceLength << " " << c.targetLength;
    }
}

} // namespace
