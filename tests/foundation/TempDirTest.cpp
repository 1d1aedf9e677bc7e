/*
 * Tests CTempDir: SetPath creates a new folder named after the requested path plus "_" and six
 * random characters, with mode 0700, and Clear deletes it. The first folder set becomes the
 * process folder that GetProcessTempFolder returns until that object clears it. A symlink or a
 * world-writable folder already at the requested name is neither used nor cleared, and a failed
 * SetPath keeps the folder held before. The testenv helpers make scratch parents and read and
 * write file bytes.
 */
#include "foundation/TempDir.h"
#include "platform/files/PrivateFolder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// C and S convert between std::string and CString to keep the comparisons short.
CString C(const std::string& text)
{
    return CString(text);
}

std::string S(const CString& text)
{
    return text.GetString();
}

TEST(TempDirTest, SetPathMakesAFreshPrivateFolderEachTime)
{
    std::string parent = testenv::MakeTempFolder("tempdir");
    std::string wanted = parent + "/more/Quibel_1234";
    CTempDir temp;
    // An empty or relative path is refused and leaves GetPath empty.
    EXPECT_FALSE(temp.SetPath(""));
    EXPECT_FALSE(temp.SetPath("relative/Quibel_1/"));
    EXPECT_EQ(temp.GetPath(), "");
    ASSERT_TRUE(temp.SetPath(C(wanted + "/")));
    // The name given, "_" and six random characters.
    const std::string made = S(temp.GetPath());
    // The extra 8 bytes are "_", six random characters and the closing "/".
    ASSERT_EQ(made.size(), wanted.size() + 8);
    EXPECT_EQ(made.substr(0, wanted.size() + 1), wanted + "_");
    EXPECT_EQ(made.back(), '/');
    struct stat st;
    ASSERT_EQ(lstat(made.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Only the owner may read, write or enter the folder.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // The process's shortcut files go there.
    ASSERT_NE(GetProcessTempFolder(), nullptr);
    EXPECT_EQ(GetProcessTempFolder()->GetPath(), temp.GetPath());

    // Another one never takes the first's folder.
    CTempDir again;
    ASSERT_TRUE(again.SetPath(C(wanted + "/")));
    EXPECT_NE(again.GetPath(), temp.GetPath());
    // A second object does not take over the process folder; it goes back to null only after both
    // are cleared.
    EXPECT_EQ(GetProcessTempFolder()->GetPath(), temp.GetPath());
    again.Clear();
    temp.Clear();
    EXPECT_EQ(GetProcessTempFolder(), nullptr);
}

TEST(TempDirTest, ClearDeletesTheFilesAndTheFolderOnce)
{
    std::string parent = testenv::MakeTempFolder("clear");
    CTempDir temp;
    ASSERT_TRUE(temp.SetPath(C(parent + "/Quibel_1/")));
    const std::string folder = S(temp.GetPath());
    testenv::WriteFileBytes(folder + "a.url", "[InternetShortcut]\r\nURL=http://a/\r\n");
    testenv::WriteFileBytes(folder + "b.url", "[InternetShortcut]\r\nURL=http://b/\r\n");
    // Clear deletes the files, then the folder, and empties the path.
    temp.Clear();
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(temp.GetPath(), "");

    // A second Clear does nothing, even when a folder of that name is back.
    std::filesystem::create_directories(folder);
    testenv::WriteFileBytes(folder + "new.url", "");
    // With the path empty, a second Clear has nothing to delete.
    temp.Clear();
    EXPECT_TRUE(std::filesystem::exists(folder + "new.url"));
}

TEST(TempDirTest, ClearLeavesASubFolderAndItsFolder)
{
    std::string parent = testenv::MakeTempFolder("clearsub");
    std::string folder;
    {
        CTempDir temp;
        ASSERT_TRUE(temp.SetPath(C(parent + "/Quibel_2/")));
        folder = S(temp.GetPath());
        testenv::WriteFileBytes(folder + "a.url", "");
        testenv::WriteFileBytes(folder + "b.url", "");
        std::filesystem::create_directories(folder + "sub");
        testenv::WriteFileBytes(folder + "sub/inner.url", "");
    } // the destructor clears
    // The top-level files are deleted, but the subfolder and its file stay, and with them the
    // folder.
    EXPECT_FALSE(std::filesystem::exists(folder + "a.url"));
    EXPECT_FALSE(std::filesystem::exists(folder + "b.url"));
    EXPECT_TRUE(std::filesystem::exists(folder + "sub/inner.url"));
}

TEST(TempDirTest, FoldersPlantedUnderTheNameAreNeitherUsedNorCleared)
{
    std::string parent = testenv::MakeTempFolder("planted");
    std::string victim = testenv::MakeTempFolder("victim");
    testenv::WriteFileBytes(victim + "/precious", "keep");

    // What another user may have made where the folder is expected.
    std::string link = parent + "/Quibel_3";
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    std::string open = parent + "/Quibel_4";
    mkdir(open.c_str(), 0777);
    chmod(open.c_str(), 0777);
    testenv::WriteFileBytes(open + "/theirs", "keep");

    // For the symlink and the 0777 folder alike, SetPath succeeds with a different name under the
    // same parent, and Clear leaves the planted contents alone.
    for (const std::string& planted : {link, open}) {
        CTempDir temp;
        ASSERT_TRUE(temp.SetPath(C(planted + "/"))) << planted;
        EXPECT_NE(temp.GetPath(), C(planted + "/"));
        EXPECT_EQ(temp.GetPath().Left(static_cast<int>(parent.size()) + 1), C(parent + "/"));
        temp.Clear();
    }
    EXPECT_EQ(testenv::ReadFileBytes(victim + "/precious"), "keep");
    EXPECT_EQ(testenv::ReadFileBytes(open + "/theirs"), "keep");

    // A failed SetPath keeps the folder held before.
    CTempDir temp;
    ASSERT_TRUE(temp.SetPath(C(parent + "/Quibel_6/")));
    const CString held = temp.GetPath();
    // A path beneath a regular file cannot be created.
    EXPECT_FALSE(temp.SetPath(C(victim + "/precious/Quibel_8/")));
    EXPECT_EQ(temp.GetPath(), held);
}

} // namespace
