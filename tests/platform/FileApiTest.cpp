/*
 * Checks the POSIX-backed file calls against Windows behaviour. WinStatPath turns stat results
 * into Windows mode bits, sizes and times, and GetFileAttributesA describes links without
 * following them. The folder, delete and copy calls report Windows error codes, and a copy
 * replaces its target atomically. The drive, temp-path, temp-file-name, private-folder and
 * current-folder calls are covered too, with their buffer-length rules. Each test works inside its
 * own folder from testenv::MakeTempFolder.
 */
#include "platform/files/FileApi.h"
#include "platform/errors/ErrorText.h"
#include "platform/files/AtomicFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::string Folder(const char* hint)
{
    return testenv::MakeTempFolder(hint);
}

// Masks off the file type, keeping only the permission, set-id and sticky bits (07777).
mode_t ModeOf(const std::string& path)
{
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(FileApiTest, StatusGivesWindowsModeBits)
{
    std::string folder = Folder("stat");
    // The file is written under its u8 name and looked up below by the plain literal through
    // CString. The test expects both to reach the same file.
    std::string file = folder + u8"/表示.txt";
    testenv::WriteFileBytes(file, "12345");
    chmod(file.c_str(), 0600);

    WinStatRecord status;
    ASSERT_EQ(WinStatPath(CString(folder + "/表示.txt"), &status), 0);
    EXPECT_EQ(status.st_mode & WIN_S_IFMT, WIN_S_IFREG);
    // The owner's read and write bits, repeated for group and others.
    EXPECT_EQ(status.st_mode & 0777, 0666u);
    EXPECT_EQ(status.st_size, 5);
    EXPECT_GT(status.st_mtime, 0);

    ASSERT_EQ(WinStatPath(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & WIN_S_IFMT, WIN_S_IFDIR);

    EXPECT_EQ(WinStatPath((folder + "/missing").c_str(), &status), -1);
    EXPECT_EQ(errno, ENOENT);
    // A failed look-up leaves errno as ENOENT and the record's mode as zero.
    EXPECT_EQ(status.st_mode, 0);
}

TEST(FileApiTest, CreationTimeIsTheBirthTimeNotTheLastStatusChange)
{
    std::string path = Folder("birth") + "/file";
    // The test expects this time, 1000000000 seconds, to come back as st_mtime below.
    testenv::WriteFileBytesAt(path, "x", 1000000000);
    struct statx born;
    // STATX_BTIME asks for the birth time. The file system may not supply it, and the mask checked
    // at the end tells whether it did.
    ASSERT_EQ(statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &born), 0);
    // Changes the file's status until its change time lies in a later second
    // than its birth.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    struct stat st;
    // A chmod to the same mode still updates the change time. The loop gives up after ten seconds,
    // and the assertion after it then fails.
    do {
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        if (st.st_ctim.tv_sec > born.stx_btime.tv_sec)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    ASSERT_GT(st.st_ctim.tv_sec, born.stx_btime.tv_sec);

    WinStatRecord status;
    ASSERT_EQ(WinStatPath(path.c_str(), &status), 0);
    // The chmod loop must not have moved the modification time.
    EXPECT_EQ(status.st_mtime, 1000000000);
    // Without a birth time the file system's last write stands for it.
    EXPECT_EQ(status.st_ctime, (born.stx_mask & STATX_BTIME) ? born.stx_btime.tv_sec : 1000000000);
}

TEST(FileApiTest, StatusOfAFileOverTwoGigabytes)
{
    // A 32-bit size would make the status query (and every existence test) fail.
    std::string path = Folder("large") + "/large.bin";
    testenv::WriteFileBytes(path, "");
    // truncate extends the empty file to 3 GiB (3 << 30 bytes) without writing any data.
    ASSERT_EQ(truncate(path.c_str(), 3LL << 30), 0);
    WinStatRecord status;
    ASSERT_EQ(WinStatPath(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, 3LL << 30);
}

TEST(FileApiTest, AttributesDescribeTheEntryItself)
{
    std::string folder = Folder("attributes");
    testenv::WriteFileBytes(folder + "/file", "x");
    mkdir((folder + "/sub").c_str(), 0755);
    symlink("sub", (folder + "/link").c_str());
    symlink("missing", (folder + "/dangling").c_str());

    // A plain file reads as ARCHIVE. A link adds REPARSE_POINT to what its target is, and a
    // dangling link counts as a file.
    EXPECT_EQ(GetFileAttributesA((folder + "/file").c_str()), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(GetFileAttributesA((folder + "/sub").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA((folder + "/link").c_str()),
        FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA((folder + "/dangling").c_str()),
        FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE);

    EXPECT_EQ(GetFileAttributesA((folder + "/missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A missing parent folder gives ERROR_PATH_NOT_FOUND rather than ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(GetFileAttributesA((folder + "/nofolder/missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(FileApiTest, FolderCallsReportWindowsErrors)
{
    std::string folder = Folder("folders");
    std::string sub = folder + "/sub";
    EXPECT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Only one level is made, so a path whose parent is missing fails.
    EXPECT_FALSE(CreateDirectoryA((folder + "/a/b").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    testenv::WriteFileBytes(sub + "/file", "x");
    EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    // RemoveDirectoryA on a file fails with ERROR_DIRECTORY.
    EXPECT_FALSE(RemoveDirectoryA((sub + "/file").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);

    // DeleteFileA refuses a folder with ERROR_ACCESS_DENIED.
    EXPECT_FALSE(DeleteFileA(sub.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(DeleteFileA((sub + "/file").c_str()));
    EXPECT_FALSE(DeleteFileA((sub + "/file").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(RemoveDirectoryA(sub.c_str()));
    EXPECT_FALSE(std::filesystem::exists(sub));
}

TEST(FileApiTest, DeletingALinkKeepsWhatItLeadsTo)
{
    std::string folder = Folder("unlink");
    testenv::WriteFileBytes(folder + "/real", "keep");
    symlink("real", (folder + "/link").c_str());
    EXPECT_TRUE(DeleteFileA((folder + "/link").c_str()));
    // Only the link goes, and its target keeps its contents.
    EXPECT_FALSE(std::filesystem::is_symlink(folder + "/link"));
    EXPECT_EQ(testenv::ReadFileBytes(folder + "/real"), "keep");
}

TEST(FileApiTest, CopyReplacesItsTargetAtomically)
{
    std::string folder = Folder("copy");
    std::string source = folder + "/source";
    std::string target = folder + "/target";
    testenv::WriteFileBytes(source, "new contents");
    testenv::WriteFileBytes(target, "old");

    // With fail-if-exists set to TRUE, an existing target is left as it was.
    EXPECT_FALSE(CopyFileA(source.c_str(), target.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(testenv::ReadFileBytes(target), "old");

    // The hook makes the atomic write to the target fail, and CopyFileA must report that as
    // ERROR_DISK_FULL. The previous hook is put back afterwards, and the target must be unchanged.
    AtomicWriteFailureHook previous
        = SetAtomicWriteFailureHook([&](const CString& path) { return path == target.c_str(); });
    EXPECT_FALSE(CopyFileA(source.c_str(), target.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    SetAtomicWriteFailureHook(previous);
    EXPECT_EQ(testenv::ReadFileBytes(target), "old");

    EXPECT_TRUE(CopyFileA(source.c_str(), target.c_str(), FALSE));
    EXPECT_EQ(testenv::ReadFileBytes(target), "new contents");
    // Only the source and the target remain, so neither the failed nor the successful copy left an
    // extra file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);

    // A read-only target is refused as Windows refuses it.
    chmod(target.c_str(), 0444);
    EXPECT_FALSE(CopyFileA(source.c_str(), target.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    chmod(target.c_str(), 0644);

    EXPECT_FALSE(CopyFileA((folder + "/missing").c_str(), target.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A folder given as the source is refused with ERROR_ACCESS_DENIED.
    EXPECT_FALSE(CopyFileA(folder.c_str(), target.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(FileApiTest, OnlyTheRootIsADrive)
{
    EXPECT_EQ(GetDriveTypeA("/"), DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeA(nullptr), DRIVE_FIXED);
    // Only "/" and null count as a drive. Windows-style roots, other folders, a doubled slash and
    // an empty string do not.
    for (const char* text : {"", "C:", "C:\\", "/tmp", "//", "tmp/"})
        EXPECT_EQ(GetDriveTypeA(text), DRIVE_NO_ROOT_DIR) << text;
}

TEST(FileApiTest, TempPathComesFromTmpdirWithATrailingSeparator)
{
    std::string saved = std::getenv("TMPDIR");
    char buffer[MAX_PATH];
    setenv("TMPDIR", "/some/where", 1);
    // The returned length leaves out the terminator: "/some/where/" is 12 characters.
    EXPECT_EQ(GetTempPathA(MAX_PATH, buffer), 12u);
    EXPECT_STREQ(buffer, "/some/where/");
    // Too small a buffer returns the size needed including the terminator, 13.
    EXPECT_EQ(GetTempPathA(5, buffer), 13u);
    // An empty TMPDIR falls back to /tmp/, just as an unset one does.
    setenv("TMPDIR", "", 1);
    GetTempPathA(MAX_PATH, buffer);
    EXPECT_STREQ(buffer, "/tmp/");
    unsetenv("TMPDIR");
    GetTempPathA(MAX_PATH, buffer);
    EXPECT_STREQ(buffer, "/tmp/");
    setenv("TMPDIR", saved.c_str(), 1);
}

TEST(FileApiTest, TempFileNamesAreNewPrivateFilesAndSkipTakenNumbers)
{
    std::string folder = Folder("tempname");
    char first[MAX_PATH];
    char second[MAX_PATH];
    // Number 0 lets the call pick a number and create the file. Only the first three characters of
    // the prefix are used, as the expected name tmp%X.tmp shows.
    UINT a = GetTempFileNameA(folder.c_str(), "tmpfile", 0, first);
    ASSERT_NE(a, 0u);
    CString expected;
    expected.Format("%s/tmp%X.tmp", folder.c_str(), a);
    EXPECT_STREQ(first, expected);
    // The new file must be readable and writable by its owner alone, and empty.
    EXPECT_EQ(ModeOf(first), 0600u);
    EXPECT_EQ(std::filesystem::file_size(first), 0u);

    // The next call would take the number after `a`: a file already there is skipped.
    CString taken;
    // a % 0xFFFF + 1 is the number after a, wrapping past 0xFFFF back to 1: a = 5 gives 6, and a =
    // 0xFFFF gives 1.
    taken.Format("%s/tmp%X.tmp", folder.c_str(), a % 0xFFFF + 1);
    testenv::WriteFileBytes(taken.Str(), "someone else's");
    UINT b = GetTempFileNameA(folder.c_str(), "tmp", 0, second);
    ASSERT_NE(b, 0u);
    EXPECT_STRNE(first, second);
    EXPECT_STRNE(second, taken);
    EXPECT_EQ(testenv::ReadFileBytes(taken.Str()), "someone else's");

    char name[MAX_PATH];
    // A nonzero number is used as given and no file is made, so 0x1F gives abc1F.tmp and nothing
    // on disk.
    EXPECT_EQ(GetTempFileNameA(folder.c_str(), "abc", 0x1F, name), 0x1Fu);
    EXPECT_STREQ(name, (folder + "/abc1F.tmp").c_str());
    EXPECT_FALSE(std::filesystem::exists(name));

    // A missing folder fails with ERROR_DIRECTORY.
    EXPECT_EQ(GetTempFileNameA((folder + "/missing").c_str(), "tmp", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

TEST(FileApiTest, PrivateFoldersAreCreatedClosedAndCheckedWhenFound)
{
    std::string folder = Folder("private");
    std::string made = folder + "/Quibel_1";
    // A trailing separator is accepted and the folder is created with mode 0700. A second call on
    // the existing folder succeeds.
    EXPECT_TRUE(EnsurePrivateDirectory((made + "/").c_str()));
    EXPECT_EQ(ModeOf(made), 0700u);
    EXPECT_TRUE(EnsurePrivateDirectory(made.c_str()));

    std::string open = folder + "/open";
    mkdir(open.c_str(), 0755);
    // A chmod after mkdir sets 0755 whatever the umask, so the found folder is open to others and
    // must be refused.
    chmod(open.c_str(), 0755);
    EXPECT_FALSE(EnsurePrivateDirectory(open.c_str()));
    std::string link = folder + "/link";
    symlink("Quibel_1", link.c_str());
    // A link to a private folder is refused, as are a file, a relative path, the root and an empty
    // string.
    EXPECT_FALSE(EnsurePrivateDirectory(link.c_str()));
    testenv::WriteFileBytes(folder + "/file", "");
    EXPECT_FALSE(EnsurePrivateDirectory((folder + "/file").c_str()));
    EXPECT_FALSE(EnsurePrivateDirectory("relative/folder"));
    EXPECT_FALSE(EnsurePrivateDirectory("/"));
    EXPECT_FALSE(EnsurePrivateDirectory(""));

    // Only root can give a folder to another owner, here user and group 65534. A private folder
    // owned by someone else must be refused.
    if (geteuid() == 0) {
        std::string foreign = folder + "/foreign";
        mkdir(foreign.c_str(), 0700);
        ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(EnsurePrivateDirectory(foreign.c_str()));
    }
}

TEST(FileApiTest, CurrentFolderFollowsTheBufferRules)
{
    char buffer[MAX_PATH];
    DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(std::string(buffer), std::filesystem::current_path().string());
    // With too small a buffer, the call returns the size needed including the terminator, one more
    // than the length returned above.
    EXPECT_EQ(GetCurrentDirectoryA(2, buffer), length + 1);
}

} // namespace
