/*
 * Checks SHFileOperationA deletes, each given as a list of paths that ends with two zeros. A
 * permanent delete removes links themselves and leaves what they point to. Paths that are
 * relative, are the root, or contain "..", as well as copy requests, are refused before anything
 * is touched. FOF_ALLOWUNDO moves items into the user's trash and writes a matching info file.
 */
#include "platform/files/ShellFileOperation.h"
#include "platform/errors/ErrorText.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds the list in the form SHFileOperationA reads, sets only the function, source and flags,
// and returns its result: 0 on success, otherwise an error code. A list of several items passes
// them separated by single zeros.
int Delete(const std::string& list, FILEOP_FLAGS flags = FOF_NOCONFIRMATION)
{
    std::string buffer = list;
    // c_str() adds the first zero after this one.
    buffer.push_back('\0'); // the second zero that ends the list
    SHFILEOPSTRUCTA operation;
    operation.wFunc = FO_DELETE;
    operation.pFrom = buffer.c_str();
    operation.fFlags = flags;
    return SHFileOperationA(&operation);
}

// A tree with a link to a folder outside it and a link to a file outside it.
std::string MakeTree(const std::string& folder, const std::string& outside)
{
    // Builds tree/a/b/file and tree/top, plus tree/a/outside linking to the outside folder and
    // tree/precious-link linking to outside/precious, so that a delete that followed either link
    // would reach "precious".
    std::string tree = folder + "/tree";
    std::filesystem::create_directories(tree + "/a/b");
    testenv::WriteFileBytes(tree + "/a/b/file", "x");
    testenv::WriteFileBytes(tree + "/top", "x");
    symlink(outside.c_str(), (tree + "/a/outside").c_str());
    symlink((outside + "/precious").c_str(), (tree + "/precious-link").c_str());
    return tree;
}

TEST(ShellFileOperationTest, PermanentDeleteNeverFollowsLinks)
{
    std::string folder = testenv::MakeTempFolder("shelldelete");
    std::string outside = testenv::MakeTempFolder("outside");
    testenv::WriteFileBytes(outside + "/precious", "keep");
    std::string tree = MakeTree(folder, outside);

    // With a trailing slash the path still names the tree, and everything in it goes while the
    // file behind both links keeps its bytes.
    EXPECT_EQ(Delete(tree + "/"), 0);
    EXPECT_FALSE(std::filesystem::exists(tree));
    EXPECT_EQ(testenv::ReadFileBytes(outside + "/precious"), "keep");

    // The item itself may be a link: the link goes, the folder it names stays.
    std::string link = folder + "/link";
    symlink(outside.c_str(), link.c_str());
    EXPECT_EQ(Delete(link), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(std::filesystem::exists(outside + "/precious"));
}

TEST(ShellFileOperationTest, RefusesPathsThatDoNotNameOneItem)
{
    std::string folder = testenv::MakeTempFolder("refuse");
    testenv::WriteFileBytes(folder + "/file", "x");
    // This path resolves to a file that exists, yet it is refused because it contains "..".
    std::string up = folder + "/sub/../file";
    std::filesystem::create_directories(folder + "/sub");
    // Empty, the root, a double slash and relative names are each refused with
    // ERROR_INVALID_PARAMETER, and the check afterwards shows none of them removed the file.
    for (const std::string& path : {std::string(), std::string("/"), std::string("//"),
             std::string("file"), std::string("./file"), up}) {
        EXPECT_EQ(Delete(path), static_cast<int>(ERROR_INVALID_PARAMETER)) << path;
    }
    EXPECT_TRUE(std::filesystem::exists(folder + "/file"));

    // A copy request is refused as invalid, even though its source exists.
    SHFILEOPSTRUCTA copy;
    copy.wFunc = FO_COPY;
    std::string list = folder + "/file";
    list.push_back('\0');
    copy.pFrom = list.c_str();
    EXPECT_EQ(SHFileOperationA(&copy), static_cast<int>(ERROR_INVALID_PARAMETER));
    // A missing item fails with ERROR_FILE_NOT_FOUND rather than as an invalid path.
    EXPECT_EQ(Delete(folder + "/missing"), static_cast<int>(ERROR_FILE_NOT_FOUND));
}

TEST(ShellFileOperationTest, DeletesEveryItemOfTheList)
{
    std::string folder = testenv::MakeTempFolder("list");
    testenv::WriteFileBytes(folder + "/one", "1");
    std::filesystem::create_directories(folder + "/two/inner");
    // Two items, one of which is a folder with a subfolder; after the delete the parent must be
    // empty.
    std::string list = folder + "/one";
    list.push_back('\0');
    list += folder + "/two";
    EXPECT_EQ(Delete(list), 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(ShellFileOperationTest, UndoableDeleteMovesToTheTrash)
{
    std::string folder = testenv::MakeTempFolder("trash");
    std::string item = folder + "/bookmarks";
    std::filesystem::create_directories(item);
    testenv::WriteFileBytes(item + "/a.url", "x");
    // The trash follows the freedesktop layout under the home folder: items in files/ and their
    // records in info/.
    std::string trash = std::string(std::getenv("HOME")) + "/.local/share/Trash";

    EXPECT_EQ(Delete(item, FOF_NOCONFIRMATION | FOF_ALLOWUNDO), 0);
    EXPECT_FALSE(std::filesystem::exists(item));
    EXPECT_EQ(testenv::ReadFileBytes(trash + "/files/bookmarks/a.url"), "x");
    std::string info = testenv::ReadFileBytes(trash + "/info/bookmarks.trashinfo");
    // rfind at position 0 tests for a prefix, so only the deletion date itself, which varies, goes
    // unchecked.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + folder + "/bookmarks\nDeletionDate=", 0), 0u)
        << info;

    // A second item of the same name gets a name of its own in the trash.
    std::filesystem::create_directories(item);
    // The second item goes to the trash as bookmarks.2, with a matching info file, so the first
    // one in the trash is kept.
    EXPECT_EQ(Delete(item, FOF_ALLOWUNDO), 0);
    EXPECT_TRUE(std::filesystem::exists(trash + "/files/bookmarks.2"));
    EXPECT_TRUE(std::filesystem::exists(trash + "/info/bookmarks.2.trashinfo"));
}

} // namespace
