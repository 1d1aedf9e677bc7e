/*
 * Tests ARACrypt's TransformString through a helper that works on a copy of the text. The tests
 * check that stored forms made with the program key still match. They check that applying the
 * transform twice gives the text back for many keys and texts, and that output length is unchanged
 * with no zero bytes. They also check that only the first twelve key bytes matter and that GetKey
 * keeps the key as given.
 */
#include "foundation/ARACrypt.h"
#include "foundation/QuibelConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// TransformString changes its argument in place, so the caller's text is copied first and the
// changed copy is returned.
CString Transform(const CString& key, const CString& text)
{
    CString copy = text;
    ARACrypt crypt;
    crypt.TransformString(key, copy);
    return copy;
}

CString FromBytes(const std::vector<unsigned char>& bytes)
{
    // Builds a CString from raw bytes so stored forms containing high bytes can be compared
    // directly.
    return CString(std::string(bytes.begin(), bytes.end()));
}

// Stored forms made with the program's key by earlier versions must keep
// giving the same passwords.
TEST(ARACryptTest, TheProgramsKeyGivesTheKnownStoredForms)
{
    struct Case
    {
        CString plain;
        std::vector<unsigned char> stored;
    };
    // Each case is checked in both directions, which shows that the same call both hides and
    // recovers the text.
    const Case cases[] = {
        {"password", {0x76, 0x08, 0xF1, 0x62, 0x5B, 0x5C, 0x0D, 0x0D}},
        {"p@ss w0rd!", {0x76, 0x29, 0xF1, 0x62, 0x0C, 0x44, 0x4F, 0x1B, 0x49, 0x5C}},
        {"パスワード", {0x85, 0x19, 0x01, 0x49, 0xAF, 0xBC, 0xFE, 0x32, 0xAE, 0x15}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Transform(kDefaultPasswordKey, c.plain), FromBytes(c.stored)) << c.plain;
        EXPECT_EQ(Transform(kDefaultPasswordKey, FromBytes(c.stored)), c.plain) << c.plain;
    }
}

TEST(ARACryptTest, TransformingTwiceGivesTheTextBack)
{
    // Bytes 1 to 255 cover every nonzero value. Zero is left out because the output is expected
    // never to contain it.
    std::string everyByte;
    for (int b = 1; b < 256; ++b)
        everyByte += static_cast<char>(b);
    const CString texts[] = {
        "a", "secret", "日本語のパスワード", CString(everyByte), CString(std::string(500, '\xFF'))};
    const CString keys[] = {kDefaultPasswordKey, "k", "\x80\x81\xFE\xFF", "鍵"};
    for (const CString& key : keys) {
        for (const CString& text : texts) {
            CString once = Transform(key, text);
            EXPECT_EQ(once.GetLength(), text.GetLength());
            // A zero byte in the output would cut the stored text short, so none may appear.
            EXPECT_EQ(once.Str().find('\0'), std::string::npos);
            EXPECT_EQ(Transform(key, once), text);
        }
    }
    EXPECT_NE(Transform("k", "secret"), "secret");
    // An empty text has nothing to transform and comes back empty.
    EXPECT_EQ(Transform("k", ""), "");
}

TEST(ARACryptTest, OnlyTheFirstTwelveKeyBytesCount)
{
    // A five-byte key acts the same as that key repeated out to twelve bytes, so shorter keys are
    // cycled.
    EXPECT_EQ(Transform("abcde", "text to hide"), Transform("abcdeabcdeab", "text to hide"));
    EXPECT_EQ(
        Transform("abcdeabcdeabXYZ", "text to hide"), Transform("abcdeabcdeab", "text to hide"));
    // The twelfth byte still counts: changing only it changes the output.
    EXPECT_NE(Transform("abcdeabcdeaX", "text to hide"), Transform("abcdeabcdeab", "text to hide"));
    // A byte of 0x80 or more overwrites the key byte loaded before it.
    EXPECT_EQ(Transform("A\x82"
                        "CDEFGHIJKL",
                  "text"),
        Transform("B\x82"
                  "CDEFGHIJKL",
            "text"));

    ARACrypt crypt;
    CString text = "x";
    crypt.TransformString("abc", text);
    // GetKey returns the key exactly as passed, without the repetition to twelve bytes.
    EXPECT_EQ(crypt.GetKey(), "abc");
}

TEST(ARACryptTest, AByteEqualToItsKeystreamByteIsLeftAlone)
{
    // The first keystream byte k: 0x01 comes out as 0x01 ^ k (k is not 1 here).
    unsigned char first = static_cast<unsigned char>(Transform("key", "\x01")[0]);
    ASSERT_NE(first, 0x01);
    // XOR of the first output byte with 0x01 recovers the keystream byte for position zero.
    char keystream = static_cast<char>(first ^ 0x01);
    // XOR with the keystream would turn this byte into zero, so it passes through unchanged.
    EXPECT_EQ(Transform("key", CString(keystream)), CString(keystream));
}

} // namespace
