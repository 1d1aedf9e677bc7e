#include "platform/CFile.h"
#include "platform/CodePage.h"
#include "platform/WinError.h"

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
    EXPECT_EQ(file.Seek(-3, CFile::end), 7u);
    char text[8] = {};
    EXPECT_EQ(file.Read(text, sizeof text), 3u);
    EXPECT_STREQ(text, "789");
    EXPECT_EQ(file.Read(text, 1), 0u);
    file.SetLength(4);
    EXPECT_EQ(file.SeekToEnd(), 4u);
    EXPECT_THROW(file.Seek(-5, CFile::current), CFileException);

    // A new file without truncation keeps what is there.
    CFile again(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeRead);
    EXPECT_EQ(again.GetLength(), 4u);
}

} // namespace
