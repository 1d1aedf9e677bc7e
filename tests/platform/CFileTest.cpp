/*
 * Tests CFile on files in a fresh temporary folder. A failed open fills a CFileException with
 * cause, OS error and name, or the constructor throws it. Writes, reads, seeks and length changes
 * report byte positions, and positions stay right across the read-ahead. Names are written in the
 * program's encoding and found on disk through ToFileSystemPath.
 */
#include "platform/files/CFile.h"
#include "platform/errors/WinError.h"
#include "platform/text/CodePage.h"

#include "../support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CFileTest, OpenReportsWhyItFailed)
{
    const std::string folder = testenv::MakeTempFolder("cfile-open");
    struct Case
    {
        std::string path;
        int cause;
        LONG osError;
    };
    // Opening the folder itself for reading is expected as accessDenied, and a path through
    // missing folders as badPath rather than fileNotFound.
    const Case cases[] = {
        {folder + "/missing.qbd", CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
        {folder + "/no/such/folder.qbd", CFileException::badPath, ERROR_PATH_NOT_FOUND},
        {folder, CFileException::accessDenied, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(c.path.c_str(), CFile::modeRead, &error)) << c.path;
        EXPECT_EQ(error.m_cause, c.cause) << c.path;
        EXPECT_EQ(error.m_lOsError, c.osError) << c.path;
        EXPECT_EQ(error.m_strFileName, c.path.c_str());
        EXPECT_FALSE(file.IsOpen());
    }
    // The constructor form reports the same failure by throwing, and its message is expected to
    // begin with the path.
    try {
        CFile file((folder + "/missing.qbd").c_str(), CFile::modeRead);
        ADD_FAILURE() << "opened a missing file";
    } catch (const CFileException& error) {
        char text[512];
        EXPECT_TRUE(error.GetErrorMessage(text, sizeof text));
        EXPECT_EQ(std::string(text), folder + "/missing.qbd が見つかりません。");
    }
}

TEST(CFileTest, WritesReadsAndSeeksUnderTheProgramsFileName)
{
    const std::string folder = testenv::MakeTempFolder("cfile-io");
    const std::string path = folder + "/ブックマーク.qbd";
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite);
        file.Write("0123456789", 10);
        EXPECT_EQ(file.GetPosition(), 10u);
        file.Flush();
        file.Close();
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(testenv::ReadFileBytes(ToFileSystemPath(path)), "0123456789");

    CFile file(path.c_str(), CFile::modeReadWrite);
    EXPECT_EQ(file.GetLength(), 10u);
    EXPECT_EQ(file.GetFileName(), "ブックマーク.qbd");
    // From a length of 10, Seek(-3, end) lands at 7, so a read of 8 returns the 3 bytes left and
    // the next read returns 0.
    EXPECT_EQ(file.Seek(-3, CFile::end), 7u);
    char text[8] = {};
    EXPECT_EQ(file.Read(text, sizeof text), 3u);
    EXPECT_STREQ(text, "789");
    EXPECT_EQ(file.Read(text, 1), 0u);
    file.SetLength(4);
    EXPECT_EQ(file.SeekToEnd(), 4u);
    // After SetLength(4) the position is 4, and moving back 5 would give -1, which throws.
    EXPECT_THROW(file.Seek(-5, CFile::current), CFileException);

    // A new file without truncation keeps what is there.
    CFile again(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeRead);
    EXPECT_EQ(again.GetLength(), 4u);
}

TEST(CFileTest, ReadingAheadKeepsPositionsOfTheBytesHandedOut)
{
    const std::string path = testenv::MakeTempFolder("cfile-ahead") + "/big.qbd";
    std::string bytes(200000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 % 251);
    testenv::WriteFileBytes(path, bytes);

    CFile file(path.c_str(), CFile::modeRead);
    char small[10];
    EXPECT_EQ(file.Read(small, 10), 10u);
    EXPECT_EQ(std::string(small, 10), bytes.substr(0, 10));
    EXPECT_EQ(file.GetPosition(), 10u);
    // 10 read and 4 back gives 6; after 3 more the position is 9, which the failed seek below must
    // keep.
    EXPECT_EQ(file.Seek(-4, CFile::current), 6u);
    EXPECT_EQ(file.Read(small, 3), 3u);
    EXPECT_EQ(std::string(small, 3), bytes.substr(6, 3));
    // A failed seek leaves the position where it was.
    EXPECT_THROW(file.Seek(-100, CFile::current), CFileException);
    EXPECT_EQ(file.GetPosition(), 9u);
    // A read larger than the read-ahead, across its end.
    std::string large(150000, '\0');
    EXPECT_EQ(file.Read(&large[0], 150000), 150000u);
    EXPECT_EQ(large, bytes.substr(9, 150000));
    EXPECT_EQ(file.GetPosition(), 150009u);
    std::string rest(100000, '\0');
    // At 150009 a request of 100000 gets only the 49991 bytes before the end.
    EXPECT_EQ(file.Read(&rest[0], 100000), 200000u - 150009u);
    EXPECT_EQ(rest.substr(0, 200000 - 150009), bytes.substr(150009));
    EXPECT_EQ(file.GetPosition(), 200000u);
}

} // namespace
