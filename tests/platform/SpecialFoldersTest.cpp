/*
 * Checks SHGetSpecialFolderPathA under HOME. The documents folder is created only when the last
 * argument is TRUE, and it is taken from user-dirs.dirs when that file names one. Unknown ids
 * fail, and so does a file standing where the documents folder should be.
 */
#include "platform/files/SpecialFolders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string Home()
{
    return std::getenv("HOME");
}

TEST(SpecialFoldersTest, DocumentsFolderIsMadeOnlyWhenAskedFor)
{
    char path[MAX_PATH];
    std::string documents = Home() + "/Documents";
    std::filesystem::remove_all(documents);
    // With create set to FALSE a missing folder fails, and nothing is made.
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_PERSONAL, FALSE));
    EXPECT_FALSE(std::filesystem::exists(documents));
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_PERSONAL, TRUE));
    EXPECT_EQ(std::string(path), documents);
    EXPECT_TRUE(std::filesystem::is_directory(documents));
}

TEST(SpecialFoldersTest, DocumentsFolderFollowsTheUserDirectorySettings)
{
    std::string config = std::getenv("XDG_CONFIG_HOME");
    // $HOME is expanded, while the comment line and the desktop entry do not affect the documents
    // folder.
    testenv::WriteFileBytes(config + "/user-dirs.dirs",
        "# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
        "XDG_DOCUMENTS_DIR=\"$HOME/"
        u8"書類"
        "\"\n");
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_PERSONAL, TRUE));
    // The name is compared as CString text and then checked on disk as UTF-8 bytes.
    EXPECT_EQ(CString(path), CString(Home() + "/書類"));
    EXPECT_TRUE(std::filesystem::is_directory(Home() + u8"/書類"));
    // Removed so that later tests get the default Documents folder.
    std::filesystem::remove(config + "/user-dirs.dirs");
}

TEST(SpecialFoldersTest, FavoritesAndUnknownFolders)
{
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_FAVORITES, TRUE));
    EXPECT_EQ(std::string(path), Home() + "/Favorites");
    // This id fails even when the folder may be created.
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, 0x1A, TRUE));

    // Something that is not a folder where the documents folder should be.
    std::filesystem::remove_all(Home() + "/Documents");
    testenv::WriteFileBytes(Home() + "/Documents", "");
    // A plain file in the way makes the call fail instead of returning its path.
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_PERSONAL, TRUE));
    std::filesystem::remove(Home() + "/Documents");
}

} // namespace
