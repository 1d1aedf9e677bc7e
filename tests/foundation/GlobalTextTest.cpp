/*
 * Checks copying text into a global memory block and back: reading stops at the block end and
 * returns its lock, and empty, freed or null handles give empty text.
 */
#include "foundation/GlobalText.h"
#include "platform/memory/GlobalMemory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(GlobalTextTest, TextRoundTripsWithItsTerminator)
{
    EXPECT_EQ(TextToGlobal(""), nullptr);
    HGLOBAL block = TextToGlobal("ブックマーク");
    ASSERT_NE(block, nullptr);
    // 13 counts the stored text plus one terminating byte.
    EXPECT_EQ(GlobalSize(block), 13u);
    EXPECT_EQ(TextFromGlobal(block), "ブックマーク");
    GlobalFree(block);
}

TEST(GlobalTextTest, ReadingNeverPassesTheBlock)
{
    HGLOBAL block = GlobalAlloc(GHND, 3);
    std::memcpy(GlobalLock(block), "abc", 3);
    GlobalUnlock(block);
    EXPECT_EQ(TextFromGlobal(block), "abc");
    EXPECT_FALSE(GlobalUnlock(block)) << "the lock was given back";
    GlobalFree(block);
    EXPECT_EQ(TextFromGlobal(block), "") << "stale";
    EXPECT_EQ(TextFromGlobal(nullptr), "");
}

} // namespace
