/*
 * Checks CSharedFile, which keeps its data in a global memory block, and CMemFile. The shared-file
 * tests cover growth in fixed steps, detaching a block, attaching one that may or may not grow,
 * and a stale handle. The CMemFile test covers seeking, the gap left by a write past the end,
 * SetLength, and a file with no growth step. IsLiveBlock tells whether a handle was freed, using
 * the error GlobalSize leaves.
 */
#include "platform/errors/CMemoryException.h"
#include "platform/errors/WinError.h"
#include "platform/files/CMemFile.h"
#include "platform/files/CSharedFile.h"

#include "GlobalBlocks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool IsLiveBlock(HGLOBAL block)
{
    // The error is cleared first so that an error from an earlier call is not taken for an invalid
    // handle.
    SetLastError(ERROR_SUCCESS);
    GlobalSize(block);
    return GetLastError() != ERROR_INVALID_HANDLE;
}

TEST(SharedFileTest, StoreGrowsInStepsAndDetachesAnUnlockedZeroPaddedBlock)
{
    CSharedFile file(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, 4096);
    // With nothing written there is no block yet, so Detach gives null.
    EXPECT_EQ(file.Detach(), nullptr);

    file.Write("a", 1);
    EXPECT_EQ(file.GetBufferSize(), 4096u);
    const std::string more(5000, 'b');
    file.Write(more.data(), static_cast<UINT>(more.size()));
    // 1 + 5000 = 5001 bytes do not fit in 4096, so the buffer grows by one more 4096 step to 8192.
    EXPECT_EQ(file.GetBufferSize(), 8192u);
    EXPECT_EQ(file.GetLength(), 5001u);

    HGLOBAL block = file.Detach();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(file.GetLength(), 0u);
    SetLastError(ERROR_SUCCESS);
    // Unlocking the detached block fails with ERROR_NOT_LOCKED, which shows the file left it with
    // no lock held.
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    ASSERT_EQ(GlobalSize(block), 8192u);
    const char* data = static_cast<const char*>(GlobalLock(block));
    EXPECT_EQ(std::string(data, 5001), "a" + more);
    // GMEM_ZEROINIT leaves the 3191 bytes past the data zero.
    EXPECT_EQ(std::string(data + 5001, 8192 - 5001), std::string(8192 - 5001, '\0'));
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST(SharedFileTest, AttachedBlockIsReadWithoutGrowingAndFreedWithTheFile)
{
    HGLOBAL block = BlockOf("hello");
    {
        CSharedFile file;
        // FALSE: the attached block may not grow, and the file frees it when it is destroyed. The
        // liveness checks before and after the closing brace show this.
        file.SetHandle(block, FALSE);
        EXPECT_EQ(file.GetLength(), 5u);
        char text[8] = {};
        EXPECT_EQ(file.Read(text, sizeof text), 5u);
        EXPECT_STREQ(text, "hello");
        EXPECT_EQ(file.Read(text, 1), 0u);
        file.SeekToBegin();
        file.Write("J", 1);
        // The position is 1 after the "J", so five more bytes would reach 6, past the 5-byte
        // block. This write must throw and leave the length at 5.
        EXPECT_THROW(file.Write("12345", 5), CMemoryException);
        EXPECT_EQ(file.GetLength(), 5u);
        EXPECT_TRUE(IsLiveBlock(block));
    }
    EXPECT_FALSE(IsLiveBlock(block));

    // A block that may grow grows from its own size.
    HGLOBAL growing = BlockOf("ab");
    CSharedFile file(GMEM_MOVEABLE, 4096);
    file.SetHandle(growing, TRUE);
    file.SeekToEnd();
    file.Write("c", 1);
    EXPECT_EQ(file.GetLength(), 3u);
    // A growable attached block grows from its own size: 2 + 4096 = 4098.
    EXPECT_EQ(file.GetBufferSize(), 4098u);
    HGLOBAL detached = file.Detach();
    // Detach hands back the same handle that was attached.
    EXPECT_EQ(detached, growing);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(detached)), 3), "abc");
    GlobalUnlock(detached);
    GlobalFree(detached);
}

TEST(SharedFileTest, StaleHandleGivesAnEmptyFile)
{
    HGLOBAL block = BlockOf("x");
    GlobalFree(block);
    CSharedFile file;
    // The handle was freed above. The file must treat it as empty rather than read from it.
    file.SetHandle(block, FALSE);
    EXPECT_EQ(file.GetLength(), 0u);
    char c;
    EXPECT_EQ(file.Read(&c, 1), 0u);
}

TEST(MemFileTest, SeekingStaysInsideTheFileStart)
{
    CMemFile file(16);
    file.Write("abc", 3);
    // After the 3-byte write the position is 3, so -1 from the current position gives 2.
    EXPECT_EQ(file.Seek(-1, CFile::current), 2u);
    try {
        // 3 - 4 = -1 lies before the start, which is reported as badSeek.
        file.Seek(-4, CFile::end);
        ADD_FAILURE() << "seek before the start";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.m_cause, CFileException::badSeek);
    }
    // Writing past the end leaves zeros in the gap.
    file.Seek(5, CFile::begin);
    file.Write("z", 1);
    file.SeekToBegin();
    char text[6];
    EXPECT_EQ(file.Read(text, 6), 6u);
    EXPECT_EQ(std::string(text, 6), std::string("abc\0\0z", 6));
    // The position was 6 after the read. Cutting the length to 2 pulls the position back to 2.
    file.SetLength(2);
    EXPECT_EQ(file.GetPosition(), 2u);
    EXPECT_EQ(file.GetLength(), 2u);

    CMemFile fixed(0);
    // A growth step of 0 lets the buffer never grow, so even a one-byte write throws.
    EXPECT_THROW(fixed.Write("a", 1), CMemoryException);
}

} // namespace
