/*
 * Checks that WinAtoi, WinStrtol and WinStrtoul parse as 32-bit longs do. They skip leading
 * blanks, stop at the first non-digit, clamp out-of-range input to the 32-bit limits and set
 * ERANGE.
 */
#include "platform/text/Numbers.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(NumbersTest, AtoiIsThirtyTwoBitAndClamped)
{
    struct Case
    {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"42", 42},           {"  -17x", -17},        {"+5", 5},
        {"", 0},              {"abc", 0},             {"\t\n 8", 8},
        {"2147483647", 2147483647}, {"2147483648", 2147483647}, {"-2147483649", -2147483647 - 1},
        {"99999999999999999999", 2147483647},
    };
    // The minimum is written -2147483647 - 1 because the literal 2147483648 does not fit an int.
    for (const auto& c : cases)
        EXPECT_EQ(WinAtoi(c.text), c.value) << c.text;
    EXPECT_EQ(WinAtoi(nullptr), 0);
}

TEST(NumbersTest, StrtolReportsEndAndRange)
{
    char* end = nullptr;
    EXPECT_EQ(WinStrtol("0x1Fz", &end, 16), 31);
    EXPECT_EQ(*end, 'z');
    // 4294967296 is 2^32, beyond 32 bits, so it clamps.
    EXPECT_EQ(WinStrtol("4294967296", &end, 10), 2147483647);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(WinStrtoul("-1", &end, 10), 4294967295u);
    EXPECT_EQ(WinStrtoul("4294967296", &end, 10), 4294967295u);
    EXPECT_EQ(errno, ERANGE);
    // A sign followed by a blank is no number, so the result is 0 and end stays at the start of
    // text.
    const char* text = "- 1";
    EXPECT_EQ(WinStrtoul(text, &end, 10), 0u);
    EXPECT_EQ(end, text);
}

} // namespace
