// Writing a saved page below the save folder: folders made on the way, the
// old copy replaced in one step, and nothing ever written outside the
// folder, whatever the name or the links below the folder say.
#include "checker/DownloaderThread.h"

#include "platform/files/AtomicFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<BYTE> Bytes(const std::string& text)
{
    return std::vector<BYTE>(text.begin(), text.end());
}

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

} // namespace

TEST(PageFile, WritesBelowTheFolderAndReplacesTheOldCopy)
{
    const std::string folder = testenv::MakeTempFolder("pages") + "/save/";
    ASSERT_EQ(WritePageFile(folder.c_str(), "S_8080/dir/index.html", Bytes("one")),
        PageWriteOutcome::Written);
    EXPECT_EQ(testenv::ReadFileBytes(folder + "S_8080/dir/index.html"), "one");
    ASSERT_EQ(WritePageFile(folder.c_str(), "S_8080/dir/index.html", Bytes("two")),
        PageWriteOutcome::Written);
    EXPECT_EQ(testenv::ReadFileBytes(folder + "S_8080/dir/index.html"), "two");
    // An empty resource is a file too.
    ASSERT_EQ(WritePageFile(folder.c_str(), "S_8080/empty.js", {}), PageWriteOutcome::Written);
    EXPECT_EQ(testenv::ReadFileBytes(folder + "S_8080/empty.js"), "");

    // A failed write keeps the old copy.
    const AtomicWriteFailureHook previous
        = SetAtomicWriteFailureHook([](const CString&) { return true; });
    EXPECT_EQ(WritePageFile(folder.c_str(), "S_8080/dir/index.html", Bytes("three")),
        PageWriteOutcome::WriteFailed);
    SetAtomicWriteFailureHook(previous);
    EXPECT_EQ(testenv::ReadFileBytes(folder + "S_8080/dir/index.html"), "two");
}

TEST(PageFile, NothingIsWrittenOutsideTheFolder)
{
    const std::string base = testenv::MakeTempFolder("escape");
    const std::string folder = base + "/save/";
    const std::string outside = base + "/outside";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    testenv::WriteFileBytes(outside + "/victim.html", "mine");
    // Links below the save folder that lead out of it.
    ASSERT_EQ(symlink(outside.c_str(), (folder + "away").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/victim.html").c_str(), (folder + "page.html").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/missing.html").c_str(), (folder + "dangling.html").c_str()), 0);

    const struct
    {
        const char* name;
        PageWriteOutcome outcome;
    } cases[] = {
        {"../outside/victim.html", PageWriteOutcome::OutsideFolder},
        {"S/../../outside/victim.html", PageWriteOutcome::OutsideFolder},
        {"/tmp/x.html", PageWriteOutcome::OutsideFolder},
        {"away/victim.html", PageWriteOutcome::OutsideFolder},
        {"away/new/file.html", PageWriteOutcome::OutsideFolder},
        {"page.html", PageWriteOutcome::OutsideFolder},
        {"dangling.html", PageWriteOutcome::OutsideFolder},
        {"S/dir/", PageWriteOutcome::BadName},
        {"", PageWriteOutcome::OutsideFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WritePageFile(folder.c_str(), c.name, Bytes("evil")), c.outcome);
    }
    EXPECT_EQ(testenv::ReadFileBytes(outside + "/victim.html"), "mine");
    EXPECT_FALSE(Exists(outside + "/new"));
    EXPECT_FALSE(Exists(outside + "/missing.html"));

    // A link that stays inside is followed like the folder itself.
    ASSERT_EQ(mkdir((folder + "real").c_str(), 0755), 0);
    ASSERT_EQ(symlink("real", (folder + "alias").c_str()), 0);
    EXPECT_EQ(
        WritePageFile(folder.c_str(), "alias/a.html", Bytes("fine")), PageWriteOutcome::Written);
    EXPECT_EQ(testenv::ReadFileBytes(folder + "real/a.html"), "fine");
}

TEST(PageFile, EachPartMustFitTheDiskInItsOnDiskForm)
{
    const std::string folder = testenv::MakeTempFolder("long") + "/";
    // 85 double-byte characters: 170 bytes here, 255 on disk.
    std::string fits;
    for (int i = 0; i < 85; ++i)
        fits += "日";
    const std::string tooLong = fits + "本";
    EXPECT_EQ(WritePageFile(folder.c_str(), ("S/" + fits).c_str(), Bytes("x")),
        PageWriteOutcome::Written);
    EXPECT_EQ(WritePageFile(folder.c_str(), ("S/" + tooLong).c_str(), Bytes("x")),
        PageWriteOutcome::BadName);
    EXPECT_EQ(WritePageFile(folder.c_str(), ("S/" + tooLong + "/a.html").c_str(), Bytes("x")),
        PageWriteOutcome::BadName);

    // A file in the way of a folder.
    ASSERT_EQ(WritePageFile(folder.c_str(), "S/dir", Bytes("page")), PageWriteOutcome::Written);
    EXPECT_EQ(
        WritePageFile(folder.c_str(), "S/dir/img.gif", Bytes("x")), PageWriteOutcome::FolderFailed);
}
