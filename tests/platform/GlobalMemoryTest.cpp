/*
 * Tests the global memory block emulation: allocation, lock counting, resizing, copy helpers,
 * rejection of bad handles, and blocks shared with a loaded library. Bytes and Fill each pair a
 * lock with an unlock, so they leave a block's lock count as they found it.
 */
#include "platform/memory/GlobalMemory.h"
#include "platform/errors/WinError.h"
#include "platform/process/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Returns the whole block up to GlobalSize. If the lock fails it returns "<no lock>", so the
// comparison fails instead of reading through null.
std::string Bytes(HGLOBAL block)
{
    const auto* data = static_cast<const char*>(GlobalLock(block));
    if (!data)
        return "<no lock>";
    std::string bytes(data, GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}

// The block must hold at least bytes.size() bytes, because memcpy is not checked against
// GlobalSize.
void Fill(HGLOBAL block, const std::string& bytes)
{
    void* data = GlobalLock(block);
    ASSERT_NE(data, nullptr);
    std::memcpy(data, bytes.data(), bytes.size());
    GlobalUnlock(block);
}

TEST(GlobalMemoryTest, BlockKeepsItsSizeAndStartsZeroed)
{
    // Every flag set, including GMEM_FIXED without GMEM_ZEROINIT, is expected to come back zeroed.
    for (UINT flags : {GMEM_FIXED, GHND, GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE}) {
        HGLOBAL block = GlobalAlloc(flags, 10);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(GlobalSize(block), 10u);
        EXPECT_EQ(Bytes(block), std::string(10, '\0'));
        EXPECT_EQ(GlobalFree(block), nullptr);
    }
    // A zero-byte block still locks to a non-null pointer.
    HGLOBAL empty = GlobalAlloc(GHND, 0);
    EXPECT_EQ(GlobalSize(empty), 0u);
    EXPECT_NE(GlobalLock(empty), nullptr);
    GlobalUnlock(empty);
    GlobalFree(empty);
}

TEST(GlobalMemoryTest, LocksAreCounted)
{
    HGLOBAL block = GlobalAlloc(GHND, 4);
    void* first = GlobalLock(block);
    EXPECT_EQ(GlobalLock(block), first);
    EXPECT_TRUE(GlobalUnlock(block));
    // Setting 123 first shows that the second unlock itself sets ERROR_SUCCESS when the count
    // reaches zero. A third unlock fails with ERROR_NOT_LOCKED.
    SetLastError(123);
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    GlobalFree(block);
}

TEST(GlobalMemoryTest, ReAllocKeepsTheContentAndNeverMovesALockedBlock)
{
    HGLOBAL block = GlobalAlloc(GHND, 3);
    Fill(block, "abc");
    // Growing with GMEM_ZEROINIT zero-fills the new tail, and shrinking keeps the prefix.
    EXPECT_EQ(GlobalReAlloc(block, 6, GMEM_ZEROINIT), block);
    EXPECT_EQ(Bytes(block), std::string("abc\0\0\0", 6));
    EXPECT_EQ(GlobalReAlloc(block, 2, 0), block);
    EXPECT_EQ(Bytes(block), "ab");

    const void* locked = GlobalLock(block);
    // While locked, a resize within the six bytes the block held before stays in place. Growing to
    // 100 fails, and size and content stay as they were.
    EXPECT_EQ(GlobalReAlloc(block, 5, 0), block) << "fits the room it had";
    EXPECT_EQ(GlobalReAlloc(block, 100, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(GlobalSize(block), 5u);
    EXPECT_EQ(std::memcmp(locked, "ab\0\0\0", 5), 0);
    GlobalUnlock(block);
    // Once unlocked, the block may move and grows. Only the first three bytes are checked.
    EXPECT_EQ(GlobalReAlloc(block, 100, 0), block);
    EXPECT_EQ(GlobalSize(block), 100u);
    EXPECT_EQ(Bytes(block).substr(0, 3), std::string("ab\0", 3));
    GlobalFree(block);
}

TEST(GlobalMemoryTest, CopiesMakeBlocksOfBytesAndReadThemBackWhole)
{
    for (const std::string& bytes : {std::string(), std::string("a\0b\0", 4)}) {
        HGLOBAL block = GlobalAllocCopy(GMEM_MOVEABLE, bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(GlobalSize(block), bytes.size());
        // "old" shows that the read replaces the whole string rather than appending to it.
        std::string read = "old";
        EXPECT_TRUE(GlobalCopyBytes(block, read));
        EXPECT_EQ(read, bytes);
        // A FALSE return with ERROR_NOT_LOCKED proves GlobalCopyBytes did not leave the block
        // locked.
        EXPECT_FALSE(GlobalUnlock(block)) << "left unlocked";
        EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
        GlobalFree(block);
    }
}

TEST(GlobalMemoryTest, StaleAndForgedHandlesFailSafely)
{
    HGLOBAL block = GlobalAlloc(GHND, 8);
    EXPECT_EQ(GlobalFree(block), nullptr);
    HGLOBAL forged = reinterpret_cast<HGLOBAL>(std::uintptr_t(0x1000));
    for (HGLOBAL handle : {block, forged}) {
        EXPECT_EQ(GlobalLock(handle), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(GlobalUnlock(handle));
        EXPECT_EQ(GlobalSize(handle), 0u);
        EXPECT_EQ(GlobalReAlloc(handle, 4, 0), nullptr);
        std::string kept = "kept";
        // Clearing the error first shows that GlobalCopyBytes sets ERROR_INVALID_HANDLE itself.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(GlobalCopyBytes(handle, kept));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(kept, "kept");
        // On failure GlobalFree returns the handle it was given. On success it returns null.
        EXPECT_EQ(GlobalFree(handle), handle);
    }
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    // A request for 2^40 bytes fails with ERROR_NOT_ENOUGH_MEMORY.
    EXPECT_EQ(GlobalAlloc(GHND, SIZE_T(1) << 40), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

TEST(GlobalMemoryTest, BlocksPassBetweenLibrariesOfTheProcess)
{
    HMODULE module = LoadLibraryA(QUIBEL_TEST_MODULE);
    ASSERT_NE(module, nullptr);
    using Make = HGLOBAL (*)(const char*);
    using ReadAndFree = int (*)(HGLOBAL, char*, int);
    auto make = reinterpret_cast<Make>(GetProcAddress(module, "QuibelTestMakeBlock"));
    auto readAndFree
        = reinterpret_cast<ReadAndFree>(GetProcAddress(module, "QuibelTestReadAndFree"));
    ASSERT_TRUE(make && readAndFree);

    HGLOBAL fromModule = make("made in the library");
    // The length of 20 is 19 characters plus the terminating NUL that the library copies.
    EXPECT_EQ(Bytes(fromModule), std::string("made in the library", 20));
    EXPECT_EQ(GlobalFree(fromModule), nullptr);

    HGLOBAL fromHere = GlobalAlloc(GHND, 5);
    Fill(fromHere, "here");
    char out[8] = {};
    // The 5 counts "here" and its NUL, which fit the 8-byte buffer.
    EXPECT_EQ(readAndFree(fromHere, out, sizeof out), 5);
    EXPECT_STREQ(out, "here");
    EXPECT_EQ(GlobalSize(fromHere), 0u) << "freed by the library";
    FreeLibrary(module);
}

} // namespace
