/*
 * Checks the file helpers against real temporary folders: existence tests, creating and removing
 * folders, listing with a name pattern, reading and writing CRLF text files, saving with a backup,
 * temporary files and the program's own paths. Some tests install a failure hook for the atomic
 * writer, and some change TMPDIR or the working folder; each of these is set back before the
 * checks so later tests see the usual state.
 */
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "platform/files/AtomicFile.h"
#include "support/MessageBoxScript.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Shortens the conversion of test paths built as std::string.
CString C(const std::string& text)
{
    return CString(text);
}

TEST(FileUtilsTest, ExistenceOfRootFoldersAndFiles)
{
    std::string folder = testenv::MakeTempFolder("exists");
    std::string file = folder + "/file.txt";
    testenv::WriteFileBytes(file, "x");
    struct Case
    {
        std::string path;
        BOOL file;
        BOOL directory;
    };
    // The root counts as both a file and a folder, and FileExists is true for folders as well.
    const Case cases[] = {
        {"/", TRUE, TRUE},
        {folder, TRUE, TRUE},
        {folder + "/", TRUE, TRUE},
        {file, TRUE, FALSE},
        {file + "/", TRUE, FALSE}, // one trailing separator is dropped first
        {folder + "/missing", FALSE, FALSE},
        {"", FALSE, FALSE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileExists(C(c.path)), c.file) << c.path;
        EXPECT_EQ(DirectoryExists(C(c.path)), c.directory) << c.path;
    }

    BOOL root = FALSE;
    WinStatRecord status;
    EXPECT_TRUE(GetPathStatus("/", root, status));
    EXPECT_TRUE(root);
    // The root is reported through the root flag alone, with st_mode left 0.
    EXPECT_EQ(status.st_mode, 0);
    EXPECT_TRUE(GetPathStatus(C(file), root, status));
    EXPECT_FALSE(root);
    EXPECT_EQ(status.st_mode & WIN_S_IFMT, WIN_S_IFREG);
    EXPECT_TRUE(IsDriveAvailable("/"));
    // A drive-letter path names no drive here.
    EXPECT_FALSE(IsDriveAvailable("C:\\"));
}

TEST(FileUtilsTest, CreatingFolders)
{
    std::string folder = testenv::MakeTempFolder("create");
    EXPECT_TRUE(EnsureDirectory(C(folder + "/a/b/c")));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/a/b/c"));
    // An existing folder, with or without a final separator, still counts as success.
    EXPECT_TRUE(EnsureDirectory(C(folder + "/a/b/c/")));

    testenv::WriteFileBytes(folder + "/file", "x");
    // A file in the way makes the call fail and is left untouched.
    EXPECT_FALSE(EnsureDirectory(C(folder + "/file")));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/file"));
    EXPECT_FALSE(CreateDirectoryTree(C(folder + "/file/inner")));
    // Unlike EnsureDirectory, CreateDirectoryTree fails when the target already exists, and it
    // refuses relative paths before making anything.
    EXPECT_FALSE(CreateDirectoryTree(C(folder + "/a")));
    EXPECT_FALSE(CreateDirectoryTree("relative/folder"));
    EXPECT_FALSE(std::filesystem::exists("relative"));
}

TEST(FileUtilsTest, FailedTreeKeepsTheFoldersMadeBeforeTheFailure)
{
    std::string folder = testenv::MakeTempFolder("partial");
    std::string tooLong(300, 'n');
    // The 300-character name cannot be created, yet the made folder before it stays, empty.
    EXPECT_FALSE(CreateDirectoryTree(C(folder + "/made/" + tooLong + "/never")));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/made"));
    EXPECT_TRUE(std::filesystem::is_empty(folder + "/made"));

    // The chain climbs back through a new folder to a file.
    testenv::WriteFileBytes(folder + "/file", "x");
    // new staying behind shows that each step is created in turn, up to the failing one.
    EXPECT_FALSE(CreateDirectoryTree(C(folder + "/new/../file/inner")));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/new"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/file"));
}

TEST(FileUtilsTest, RemovingFolders)
{
    std::string folder = testenv::MakeTempFolder("remove");
    std::filesystem::create_directories(folder + "/full");
    testenv::WriteFileBytes(folder + "/full/file", "x");
    std::filesystem::create_directories(folder + "/empty");

    // The root and a bare relative name are refused, as is a folder that still holds a file.
    EXPECT_FALSE(RemoveFolder("/"));
    EXPECT_FALSE(RemoveFolder("bare"));
    EXPECT_FALSE(RemoveFolder(C(folder + "/full")));
    EXPECT_TRUE(std::filesystem::exists(folder + "/full/file"));
    EXPECT_TRUE(RemoveFolder(C(folder + "/empty/")));
    // RemoveFolderIfExists succeeds on a folder that is already gone.
    EXPECT_TRUE(RemoveFolderIfExists(C(folder + "/empty")));

    EXPECT_TRUE(DeleteFolderIfExists(C(folder + "/missing")));
    // DeleteFolderTree wants an existing folder, so a missing path or a file fails, while
    // DeleteFolderIfExists takes a missing path as done.
    EXPECT_FALSE(DeleteFolderTree(C(folder + "/missing")));
    EXPECT_FALSE(DeleteFolderTree(C(folder + "/full/file")));
    EXPECT_TRUE(DeleteFolderTree(C(folder + "/full/")));
    EXPECT_FALSE(std::filesystem::exists(folder + "/full"));
}

TEST(FileUtilsTest, DeletingATreeLeavesWhatItsLinksLeadTo)
{
    std::string folder = testenv::MakeTempFolder("deletetree");
    std::string outside = testenv::MakeTempFolder("outside");
    testenv::WriteFileBytes(outside + "/keep", "keep");
    std::filesystem::create_directories(folder + "/tree/sub");
    symlink(outside.c_str(), (folder + "/tree/sub/out").c_str());
    // The link inside the tree is removed as a link, so the file it leads to survives.
    EXPECT_TRUE(DeleteFolderTree(C(folder + "/tree")));
    EXPECT_FALSE(std::filesystem::exists(folder + "/tree"));
    EXPECT_EQ(testenv::ReadFileBytes(outside + "/keep"), "keep");
    EXPECT_FALSE(DeleteFolderTree("/"));
    EXPECT_FALSE(DeleteFolderTree(""));

    std::filesystem::create_directories(folder + "/relative");
    std::filesystem::path saved = std::filesystem::current_path();
    // A relative name is refused even when it exists under the working folder; the working folder
    // is set back before the checks so a failing one cannot leave it changed.
    std::filesystem::current_path(folder);
    BOOL deleted = DeleteFolderTree("relative");
    std::filesystem::current_path(saved);
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/relative"));
}

TEST(FileUtilsTest, DeletingFiles)
{
    std::string folder = testenv::MakeTempFolder("deletefiles");
    testenv::WriteFileBytes(folder + "/a", "");
    testenv::WriteFileBytes(folder + "/b", "");
    std::filesystem::create_directories(folder + "/sub");
    // A missing entry and a folder are skipped without stopping the rest, so b is still deleted.
    DeleteFiles({C(folder + "/a"), C(folder + "/missing"), C(folder + "/sub"), C(folder + "/b")});
    EXPECT_FALSE(std::filesystem::exists(folder + "/a"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/b"));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/sub"));
    EXPECT_TRUE(DeleteFileIfExists(C(folder + "/missing")));

    EXPECT_TRUE(CreateEmptyFile(C(folder + "/new")));
    EXPECT_EQ(std::filesystem::file_size(folder + "/new"), 0u);
    // CreateEmptyFile fails on an existing file and on a missing parent folder.
    EXPECT_FALSE(CreateEmptyFile(C(folder + "/new")));
    EXPECT_FALSE(CreateEmptyFile(C(folder + "/missing/new")));
}

TEST(FileUtilsTest, ListingMatchesThePatternAtEveryLevel)
{
    std::string folder = testenv::MakeTempFolder("list");
    std::filesystem::create_directories(folder + "/docs.txt/deep");
    std::filesystem::create_directories(folder + "/other");
    for (const char* name :
        {"/README", "/b.txt", "/a.txt", "/docs.txt/c.txt", "/docs.txt/deep/d.txt", "/other/e.txt"})
        testenv::WriteFileBytes(folder + name, "");

    // Without recursion every entry is listed, names without a dot and folders included, in byte
    // order of name, so README comes before a.txt.
    CStringVector all = ListFiles(C(folder), "*.*", FALSE);
    EXPECT_EQ(all,
        (CStringVector {C(folder + "/README"), C(folder + "/a.txt"), C(folder + "/b.txt"),
            C(folder + "/docs.txt"), C(folder + "/other")}));

    // Only folders that match are listed and descended into, each before its contents.
    CStringVector texts = ListFiles(C(folder + "/"), "*.txt", TRUE);
    // So d.txt under the unmatched deep and e.txt under other are missing, and README fails the
    // pattern.
    EXPECT_EQ(texts,
        (CStringVector {C(folder + "/a.txt"), C(folder + "/b.txt"), C(folder + "/docs.txt"),
            C(folder + "/docs.txt/c.txt")}));
    // A missing folder gives an empty list, not an error.
    EXPECT_TRUE(ListFiles(C(folder + "/missing"), "*.*", TRUE).empty());
}

TEST(FileUtilsTest, RecursiveListingEndsAtALinkLoop)
{
    std::string folder = testenv::MakeTempFolder("loop");
    std::filesystem::create_directories(folder + "/a");
    symlink("..", (folder + "/a/up").c_str());
    testenv::WriteFileBytes(folder + "/a/file", "");
    // up leads back to the listed folder; it is listed once and not descended, so the walk ends.
    CStringVector found = ListFiles(C(folder), "*.*", TRUE);
    EXPECT_EQ(
        found, (CStringVector {C(folder + "/a"), C(folder + "/a/file"), C(folder + "/a/up")}));
}

TEST(FileUtilsTest, EmptyFolders)
{
    std::string folder = testenv::MakeTempFolder("empty");
    EXPECT_TRUE(IsFolderEmpty(C(folder)));
    EXPECT_TRUE(IsFolderEmpty(C(folder + "/")));
    // A missing folder is not empty.
    EXPECT_FALSE(IsFolderEmpty(C(folder + "/missing")));
    std::filesystem::create_directories(folder + "/sub");
    EXPECT_FALSE(IsFolderEmpty(C(folder)));
}

TEST(FileUtilsTest, ReadingTextLines)
{
    struct Case
    {
        std::string bytes;
        CStringVector lines;
    };
    // A final line break adds no empty line, a blank line between breaks is kept, and LF alone
    // also ends a line.
    const Case cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\r\n", {"a"}},
        {"", {}},
        {"a\r\n\r\nb\n", {"a", "", "b"}},
        {"表\r\n", {"表"}},
    };
    std::string folder = testenv::MakeTempFolder("readlines");
    int n = 0;
    for (const Case& c : cases) {
        std::string path = folder + "/" + std::to_string(n++);
        testenv::WriteFileBytes(path, c.bytes);
        // Each read starts from a stale list to show the output is replaced, not appended to.
        CStringVector lines {"stale"};
        EXPECT_TRUE(ReadTextLines(path.c_str(), lines));
        EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.bytes);
    }
    CStringVector lines {"stale"};
    EXPECT_FALSE(ReadTextLines((folder + "/missing").c_str(), lines));
    // A failed read of a missing file or of a folder still clears the list.
    EXPECT_TRUE(lines.empty());
    StdStringVector standard {"stale"};
    EXPECT_FALSE(ReadTextLines(folder.c_str(), standard));
    EXPECT_TRUE(standard.empty());

    testenv::WriteFileBytes(folder + "/ab", "a\r\nb\r\n");
    CString text = "x";
    EXPECT_TRUE(ReadTextFile(C(folder + "/ab"), text));
    // ReadTextFile appends to the text it is given and drops the line breaks: x plus a and b gives
    // xab.
    EXPECT_EQ(text, "xab");
}

TEST(FileUtilsTest, WritingTextReplacesTheFileOrKeepsTheOldOne)
{
    std::string folder = testenv::MakeTempFolder("writelines");
    std::string path = folder + "/ua.txt";
    ASSERT_TRUE(WriteTextLines(path.c_str(), CStringVector {"one", "", "three"}));
    // Each line, the last included, ends in CRLF, and an empty list leaves an empty file.
    EXPECT_EQ(testenv::ReadFileBytes(path), "one\r\n\r\nthree\r\n");
    ASSERT_TRUE(WriteTextLines(path.c_str(), CStringVector {}));
    EXPECT_EQ(testenv::ReadFileBytes(path), "");
    ASSERT_TRUE(WriteTextFile(C(path), "a\nb"));
    // WriteTextFile turns LF into CRLF and adds no final break.
    EXPECT_EQ(testenv::ReadFileBytes(path), "a\r\nb");

    AtomicWriteFailureHook previous
        = SetAtomicWriteFailureHook([&](const CString& p) { return p == path.c_str(); });
    EXPECT_FALSE(WriteTextLines(path.c_str(), StdStringVector {"lost"}));
    EXPECT_FALSE(WriteTextFile(C(path), "lost"));
    SetAtomicWriteFailureHook(previous);
    EXPECT_EQ(testenv::ReadFileBytes(path), "a\r\nb");
    // A failed replacement keeps the old text and leaves no temporary file: the folder holds only
    // the one file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    EXPECT_FALSE(WriteTextLines((folder + "/missing/x").c_str(), CStringVector {"x"}));

    // A read-only file cannot be opened for writing, so it is not replaced.
    chmod(path.c_str(), 0444);
    EXPECT_FALSE(WriteTextLines(path.c_str(), CStringVector {"lost"}));
    EXPECT_EQ(testenv::ReadFileBytes(path), "a\r\nb");
}

TEST(FileUtilsTest, SafeSaveKeepsABackupAndNoTemporaryCopy)
{
    std::string folder = testenv::MakeTempFolder("safesave");
    std::string path = folder + "/data.txt";
    testenv::WriteFileBytes(path, "old\r\n");
    testenv::WriteFileBytes(path + ".bak", "older\r\n");

    // With FALSE the existing backup is untouched; with TRUE the old contents become the backup.
    ASSERT_TRUE(SafeSaveFile(C(path), {"new"}, FALSE));
    EXPECT_EQ(testenv::ReadFileBytes(path), "new\r\n");
    EXPECT_EQ(testenv::ReadFileBytes(path + ".bak"), "older\r\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    ASSERT_TRUE(SafeSaveFile(C(path), {"newer"}, TRUE));
    EXPECT_EQ(testenv::ReadFileBytes(path), "newer\r\n");
    EXPECT_EQ(testenv::ReadFileBytes(path + ".bak"), "new\r\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // A failing final copy leaves the file as it was and the temporary copy behind.
    AtomicWriteFailureHook previous
        = SetAtomicWriteFailureHook([&](const CString& p) { return p == path.c_str(); });
    EXPECT_FALSE(SafeSaveFile(C(path), {"lost"}, FALSE));
    SetAtomicWriteFailureHook(previous);
    EXPECT_EQ(testenv::ReadFileBytes(path), "newer\r\n");
    EXPECT_EQ(testenv::ReadFileBytes(path + ".tmp"), "lost\r\n");
}

TEST(FileUtilsTest, TextFilesCompareLineByLine)
{
    std::string folder = testenv::MakeTempFolder("compare");
    testenv::WriteFileBytes(folder + "/a", "x\r\ny\r\n");
    testenv::WriteFileBytes(folder + "/b", "x\ny");
    testenv::WriteFileBytes(folder + "/c", "x\r\nY\r\n");
    // Line endings are ignored in the comparison but letter case is not, and a missing file never
    // compares equal.
    EXPECT_TRUE(TextFilesEqual(C(folder + "/a"), C(folder + "/b")));
    EXPECT_FALSE(TextFilesEqual(C(folder + "/a"), C(folder + "/c")));
    EXPECT_FALSE(TextFilesEqual(C(folder + "/a"), C(folder + "/missing")));
}

TEST(FileUtilsTest, TemporaryFilesAreDistinctAndPrivate)
{
    CString first = GetTempFilePath();
    CString second = GetTempFilePath();
    EXPECT_NE(first, second);
    for (const CString& path : {first, second}) {
        struct stat st;
        ASSERT_EQ(stat(path, &st), 0) << path;
        // Each temporary file is made at once, empty and readable and writable by its owner alone.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(GetDirectoryPart(path), GetTempDirPath());
    }
    // The temp folder is TMPDIR with one separator added.
    EXPECT_EQ(GetTempDirPath(), CString(std::string(std::getenv("TMPDIR")) + "/"));
}

TEST(FileUtilsTest, MissingTemporaryFolderShowsTheBoxAndRaises)
{
    std::string saved = std::getenv("TMPDIR");
    setenv("TMPDIR", (saved + "/does-not-exist").c_str(), 1);
    CMessageBoxScript boxes;
    // Each of the two calls shows the box before throwing, hence two boxes; TMPDIR is set back
    // before the checks.
    EXPECT_THROW(GetTempDirPath(), std::exception);
    EXPECT_THROW(GetTempFilePath(), std::exception);
    setenv("TMPDIR", saved.c_str(), 1);
    auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Cannot get temp dir");
    EXPECT_EQ(shown[0].caption, "");
    EXPECT_EQ(shown[0].type, MB_OK);
}

TEST(FileUtilsTest, ModuleAndCurrentFolderPaths)
{
    CString program = GetProgramFilePath();
    EXPECT_EQ(GetModuleFilePath(nullptr), program);
    EXPECT_EQ(GetFileNamePart(program), "test_foundation");
    CString folder = GetModuleFolderPath(nullptr);
    // The folder part ends in a separator, so joining it with the file name gives the full program
    // path.
    EXPECT_EQ(folder + "test_foundation", program);
    EXPECT_EQ(GetModuleIniPath(nullptr, ""), folder + "test_foundation.ini");
    // An empty ini name gives the program name plus .ini in the program's folder, and a given name
    // is used as is in that folder.
    EXPECT_EQ(GetModuleIniPath(nullptr, "Tranvek.ini"), folder + "Tranvek.ini");
    // A handle that is no loaded module gives empty paths.
    EXPECT_EQ(GetModuleFilePath(reinterpret_cast<HMODULE>(&folder)), "");
    EXPECT_EQ(GetModuleFolderPath(reinterpret_cast<HMODULE>(&folder)), "");
    EXPECT_EQ(GetCurrentFolderPath(), CString(std::filesystem::current_path().string()));
}

} // namespace
