#include "foundation/TempDir.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

CString C(const std::string& text)
{
    return CString(text);
}

TEST(TempDirTest, SetPathMakesAPrivateFolder)
{
    std::string parent = testenv::MakeTempFolder("tempdir");
    std::string folder = parent + "/more/Quibel_1234";
    CTempDir temp;
    EXPECT_FALSE(temp.SetPath(""));
    EXPECT_FALSE(temp.SetPath("relative/Quibel_1/"));
    EXPECT_EQ(temp.GetPath(), "");
    ASSERT_TRUE(temp.SetPath(C(folder + "/")));
    EXPECT_EQ(temp.GetPath(), C(folder + "/"));
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // An existing folder of ours is taken as it is, contents included.
    testenv::WriteFileBytes(folder + "/kept.url", "");
    CTempDir again;
    EXPECT_TRUE(again.SetPath(C(folder + "/")));
    EXPECT_TRUE(std::filesystem::exists(folder + "/kept.url"));
    again.Clear();
    temp.Clear();
}

TEST(TempDirTest, ClearDeletesTheFilesAndTheFolderOnce)
{
    std::string folder = testenv::MakeTempFolder("clear") + "/Quibel_1";
    CTempDir temp;
    ASSERT_TRUE(temp.SetPath(C(folder + "/")));
    testenv::WriteFileBytes(folder + "/a.url", "[InternetShortcut]\r\nURL=http://a/\r\n");
    testenv::WriteFileBytes(folder + "/b.url", "[InternetShortcut]\r\nURL=http://b/\r\n");
    temp.Clear();
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(temp.GetPath(), "");

    // A second Clear does nothing, even when a folder of that name is back.
    std::filesystem::create_directories(folder);
    testenv::WriteFileBytes(folder + "/new.url", "");
    temp.Clear();
    EXPECT_TRUE(std::filesystem::exists(folder + "/new.url"));
}

TEST(TempDirTest, ClearLeavesASubFolderAndItsFolder)
{
    std::string folder = testenv::MakeTempFolder("clearsub") + "/Quibel_2";
    {
        CTempDir temp;
        ASSERT_TRUE(temp.SetPath(C(folder + "/")));
        testenv::WriteFileBytes(folder + "/a.url", "");
        testenv::WriteFileBytes(folder + "/b.url", "");
        std::filesystem::create_directories(folder + "/sub");
        testenv::WriteFileBytes(folder + "/sub/inner.url", "");
    } // the destructor clears
    EXPECT_FALSE(std::filesystem::exists(folder + "/a.url"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/b.url"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/sub/inner.url"));
}

TEST(TempDirTest, PlantedFoldersAndLinksAreRefused)
{
    std::string parent = testenv::MakeTempFolder("planted");
    std::string victim = testenv::MakeTempFolder("victim");
    testenv::WriteFileBytes(victim + "/precious", "keep");

    std::string link = parent + "/Quibel_3";
    symlink(victim.c_str(), link.c_str());
    std::string open = parent + "/Quibel_4";
    mkdir(open.c_str(), 0777);
    chmod(open.c_str(), 0777);
    testenv::WriteFileBytes(open + "/theirs", "keep");

    CTempDir temp;
    EXPECT_FALSE(temp.SetPath(C(link + "/")));
    EXPECT_FALSE(temp.SetPath(C(open + "/")));
    if (geteuid() == 0) {
        std::string foreign = parent + "/Quibel_5";
        mkdir(foreign.c_str(), 0700);
        ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(temp.SetPath(C(foreign + "/")));
    }
    EXPECT_EQ(temp.GetPath(), "");
    temp.Clear();
    EXPECT_EQ(testenv::ReadFileBytes(victim + "/precious"), "keep");
    EXPECT_EQ(testenv::ReadFileBytes(open + "/theirs"), "keep");

    // A failed SetPath keeps the folder held before.
    std::string good = parent + "/Quibel_6";
    ASSERT_TRUE(temp.SetPath(C(good + "/")));
    EXPECT_FALSE(temp.SetPath(C(link + "/")));
    EXPECT_EQ(temp.GetPath(), C(good + "/"));
}

} // namespace
