/*
 * Checks that WriteFileAtomically and the Open, Write, Commit sequence of CAtomicFile replace a
 * file's contents as a whole or not at all. After each outcome the test counts the folder's
 * entries to show no temporary is left beside the target. A hook set with
 * SetAtomicWriteFailureHook forces Commit to fail for one path. Other cases cover modes, read-only
 * files, links, a held folder descriptor, Japanese names and names of NAME_MAX bytes.
 */
#include "platform/files/AtomicFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Counts every entry directory_iterator yields, hidden names included and the dot entries
// excluded, so a leftover temporary of any name raises the count.
std::size_t EntriesIn(const std::string& folder)
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

TEST(AtomicFileTest, ReplacesContentsAndKeepsTheMode)
{
    std::string folder = testenv::MakeTempFolder("atomic");
    std::string path = folder + "/data.qbt";
    testenv::WriteFileBytes(path, "old");
    // A mode other than the usual default shows whether the replacement keeps the old file's mode.
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(WriteFileAtomically(path.c_str(), "new contents", 12));
    EXPECT_EQ(testenv::ReadFileBytes(path), "new contents");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(EntriesIn(folder), 1u);
}

TEST(AtomicFileTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    std::string folder = testenv::MakeTempFolder("atomic");
    std::string path = folder + "/data.qbt";
    testenv::WriteFileBytes(path, "old");
    // The hook answers true only for this path, so Commit is expected to fail with ENOSPC while
    // Write still succeeds.
    AtomicWriteFailureHook previous = SetAtomicWriteFailureHook(
        [&](const CString& p) { return p == path.c_str(); });
    CAtomicFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    EXPECT_TRUE(file.Write("new", 3));
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.GetErrno(), ENOSPC);
    // Put back so later writes in the same process are not failed by this hook.
    SetAtomicWriteFailureHook(previous);
    EXPECT_EQ(testenv::ReadFileBytes(path), "old");
    EXPECT_EQ(EntriesIn(folder), 1u);
}

TEST(AtomicFileTest, FolderInTheWayFailsAndLeavesNoTemporary)
{
    std::string folder = testenv::MakeTempFolder("atomic");
    std::string path = folder + "/data.qbd";
    // A folder at the target path lets Open and Write succeed; the clash is expected only at
    // Commit, as EISDIR, with the file closed and the folder left standing.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    CAtomicFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    EXPECT_TRUE(file.Write("new", 3));
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.GetErrno(), EISDIR);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(EntriesIn(folder), 1u);
}

TEST(AtomicFileTest, AbandonedWriteChangesNothing)
{
    std::string folder = testenv::MakeTempFolder("atomic");
    std::string path = folder + "/data.qbt";
    {
        CAtomicFile file;
        ASSERT_TRUE(file.Open(path.c_str()));
        // Leaving scope without Commit must create no target and leave the folder empty.
        file.Write("x", 1);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(EntriesIn(folder), 0u);
    EXPECT_FALSE(WriteFileAtomically((folder + "/missing/x").c_str(), "x", 1));
}

TEST(AtomicFileTest, ReadOnlyFileIsNeverReplaced)
{
    std::string folder = testenv::MakeTempFolder("atomic");
    std::string path = folder + "/data.qbd";
    std::string link = folder + "/link.qbd";
    testenv::WriteFileBytes(path, "old");
    chmod(path.c_str(), 0444);
    ASSERT_EQ(symlink("data.qbd", link.c_str()), 0);
    // Both the read-only file and a link to it are refused at Open with EACCES, even though the
    // folder itself stays writable.
    for (const std::string& target : {path, link}) {
        CAtomicFile file;
        EXPECT_FALSE(file.Open(target.c_str())) << target;
        EXPECT_EQ(file.GetErrno(), EACCES) << target;
        EXPECT_FALSE(WriteFileAtomically(target.c_str(), "new", 3)) << target;
    }
    EXPECT_EQ(testenv::ReadFileBytes(path), "old");
    EXPECT_EQ(EntriesIn(folder), 2u);

    // Once writable again the same path is replaced, so the refusal came from the mode alone.
    chmod(path.c_str(), 0644);
    EXPECT_TRUE(WriteFileAtomically(path.c_str(), "new", 3));
    EXPECT_EQ(testenv::ReadFileBytes(path), "new");
}

TEST(AtomicFileTest, WritingThroughALinkReplacesTheRealFile)
{
    std::string folder = testenv::MakeTempFolder("atomic");
    std::string real = folder + "/real.qbd";
    std::string link = folder + "/link.qbd";
    testenv::WriteFileBytes(real, "old");
    ASSERT_EQ(symlink("real.qbd", link.c_str()), 0);
    // The write follows the link: the real file gets the new bytes and the link stays a link.
    ASSERT_TRUE(WriteFileAtomically(link.c_str(), "new", 3));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(testenv::ReadFileBytes(real), "new");
}

// In a held folder the name itself is replaced: a link there is not followed
// and its target stays as it was, while a file of the user's own keeps its
// mode and its read-only state, as Open keeps them.
TEST(AtomicFileTest, InAHeldFolderALinkIsReplacedAndNeverFollowed)
{
    const std::string folder = testenv::MakeTempFolder("atomic");
    const std::string elsewhere = testenv::MakeTempFolder("elsewhere") + "/.bashrc";
    testenv::WriteFileBytes(elsewhere, "export KEEP=1\n");
    ASSERT_EQ(symlink(elsewhere.c_str(), (folder + "/registry").c_str()), 0);
    testenv::WriteFileBytes(folder + "/own", "old");
    ASSERT_EQ(chmod((folder + "/own").c_str(), 0640), 0);
    testenv::WriteFileBytes(folder + "/frozen", "old");
    ASSERT_EQ(chmod((folder + "/frozen").c_str(), 0444), 0);
    // The descriptor stays open until every write below has run, and OpenInFolder receives it
    // together with the full path.
    const int held = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // The && chain stops at the first step that fails and returns false, so one result covers
    // Open, Write and Commit.
    auto write = [&](const char* name, const char* text) {
        CAtomicFile file;
        return file.OpenInFolder(held, (folder + "/" + name).c_str(), FALSE)
            && file.Write(text, std::strlen(text)) && file.Commit();
    };

    // The link points into another temporary folder; its target must keep its text while the name
    // becomes a regular file.
    ASSERT_TRUE(write("registry", "new"));
    EXPECT_EQ(testenv::ReadFileBytes(elsewhere), "export KEEP=1\n");
    EXPECT_FALSE(std::filesystem::is_symlink(folder + "/registry"));
    EXPECT_EQ(testenv::ReadFileBytes(folder + "/registry"), "new");
    ASSERT_TRUE(write("own", "new"));
    struct stat status;
    ASSERT_EQ(stat((folder + "/own").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_FALSE(write("frozen", "new"));
    EXPECT_EQ(testenv::ReadFileBytes(folder + "/frozen"), "old");
    close(held);
    EXPECT_EQ(EntriesIn(folder), 3u);
}

TEST(AtomicFileTest, JapaneseNamesReachTheDiskAsUtf8)
{
    std::string folder = testenv::MakeTempFolder("atomic");
    // The name is handed over as a CString and looked for on disk in its UTF-8 spelling, so the
    // write must convert it.
    CString path = CString(folder.c_str()) + "/ブックマーク.qbt";
    ASSERT_TRUE(WriteFileAtomically(path, "x", 1));
    EXPECT_TRUE(std::filesystem::exists(folder + u8"/ブックマーク.qbt"));
}

TEST(AtomicFileTest, TheLongestNameAFolderTakesCanBeReplaced)
{
    std::string folder = testenv::MakeTempFolder("atomic");
    // A name of exactly NAME_MAX bytes leaves no room to name a temporary by lengthening it, yet
    // creation and replacement must both succeed with one entry left.
    const std::string path = folder + "/" + std::string(NAME_MAX, 'n');
    ASSERT_TRUE(WriteFileAtomically(path.c_str(), "old", 3));
    ASSERT_TRUE(WriteFileAtomically(path.c_str(), "new", 3));
    EXPECT_EQ(testenv::ReadFileBytes(path), "new");
    EXPECT_EQ(EntriesIn(folder), 1u);
}

} // namespace
