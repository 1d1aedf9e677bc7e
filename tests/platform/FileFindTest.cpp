/*
 * Tests a Windows-style file search class and its wildcard matcher against real temporary folders.
 * A search starts with FindFile, and each FindNextFile call loads the next entry, whose name, path
 * and attributes are then read from the finder. The returned flag only says whether another entry
 * follows, so the last entry is still readable after it turns FALSE. The tests cover the matching
 * rules, listing order, per-entry details, error codes for empty searches, and relative searches.
 */
#include "platform/files/FileFind.h"
#include "platform/errors/ErrorText.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Returns every name the search yields, in the order the finder gives them.
std::vector<CString> Names(const std::string& search)
{
    std::vector<CString> names;
    CFileFind finder;
    BOOL working = finder.FindFile(search.c_str());
    while (working) {
        // The push comes after the call because FindNextFile loads the entry it moves to. A FALSE
        // return still leaves that last entry loaded, so the loop collects it before stopping.
        working = finder.FindNextFile();
        names.push_back(finder.GetFileName());
    }
    return names;
}

TEST(FileFindTest, WildcardsFollowTheWindowsRules)
{
    struct Case
    {
        const char* name;
        const char* pattern;
        BOOL matches;
    };
    // Matching ignores case, and "?" stands for one character, so one double-byte character counts
    // once. "*.*" also matches names without a dot, "*." matches only such names, and an empty
    // pattern matches nothing.
    const Case cases[] = {
        {"README", "*.*", TRUE},
        {"a.txt", "*.txt", TRUE},
        {"A.TXT", "*.txt", TRUE},
        {"a.txt.bak", "*.txt", FALSE},
        {"a.txt", "?.txt", TRUE},
        {"ab.txt", "?.txt", FALSE},
        {"表.txt", "?.txt", TRUE}, // one double-byte character
        {"表.txt", "??.txt", FALSE},
        {"Tranvek.so", "*.so", TRUE},
        {"plugin", "*.so", FALSE},
        {"data", "data.*", TRUE},
        {"data.qbd", "data.*", TRUE},
        {"README", "*.", TRUE},
        {"a.txt", "*.", FALSE},
        {"x", "", FALSE},
        {"ab", "a*b*", TRUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

TEST(FileFindTest, ListsDotsFirstThenNamesInByteOrder)
{
    std::string folder = testenv::MakeTempFolder("find");
    for (const char* name : {"b.txt", "README", "a.TXT", "-dash", "z"})
        testenv::WriteFileBytes(folder + "/" + name, "x");
    mkdir((folder + "/sub").c_str(), 0755);

    std::vector<CString> all = Names(folder + "/*.*");
    // The two dot entries come first, then raw byte order: '-' (0x2D) < 'R' (0x52) < 'a' (0x61) <
    // 'b' < 's' < 'z', so uppercase sorts before lowercase.
    std::vector<CString> expected {".", "..", "-dash", "README", "a.TXT", "b.txt", "sub", "z"};
    EXPECT_EQ(all, expected);
    EXPECT_EQ(Names(folder + "/*.txt"), (std::vector<CString> {"a.TXT", "b.txt"}));
    EXPECT_EQ(Names(folder + "/README"), (std::vector<CString> {"README"}));
    EXPECT_TRUE(Names(folder + "/readme").empty()); // a plain name keeps the file system's case
}

TEST(FileFindTest, DescribesEachEntry)
{
    std::string folder = testenv::MakeTempFolder("describe");
    testenv::WriteFileBytes(folder + "/data.qbd", "12345");
    mkdir((folder + "/sub").c_str(), 0755);
    // A link to a directory reports the target's directory flag and also carries the reparse-point
    // attribute.
    symlink("sub", (folder + "/link").c_str());
    testenv::WriteFileBytes(folder + u8"/ブックマーク.qbt", "");

    CFileFind finder;
    ASSERT_TRUE(finder.FindFile((folder + "/data.qbd").c_str()));
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_EQ(finder.GetFilePath(), CString(folder + "/data.qbd"));
    EXPECT_EQ(finder.GetRoot(), CString(folder));
    EXPECT_EQ(finder.GetFileTitle(), "data");
    EXPECT_EQ(finder.GetLength(), 5u);
    EXPECT_TRUE(finder.IsArchived());
    EXPECT_FALSE(finder.IsDirectory());

    ASSERT_TRUE(finder.FindFile((folder + "/link").c_str()));
    finder.FindNextFile();
    EXPECT_TRUE(finder.IsDirectory());
    EXPECT_TRUE(finder.MatchesMask(FILE_ATTRIBUTE_REPARSE_POINT));

    ASSERT_TRUE(finder.FindFile((folder + "/*.qbt").c_str()));
    finder.FindNextFile();
    EXPECT_EQ(finder.GetFileName(), "ブックマーク.qbt");

    // The first entry of a root search is a dot entry. After two more steps the path is "/" plus
    // the name, with no doubled slash.
    ASSERT_TRUE(finder.FindFile("/*.*"));
    finder.FindNextFile();
    EXPECT_TRUE(finder.IsDots());
    finder.FindNextFile();
    finder.FindNextFile();
    EXPECT_EQ(finder.GetFilePath(), "/" + finder.GetFileName());
}

TEST(FileFindTest, NothingFoundSaysWhy)
{
    std::string folder = testenv::MakeTempFolder("none");
    CFileFind finder;
    EXPECT_FALSE(finder.FindFile((folder + "/*.txt").c_str()));
    // The two failures differ: a folder with no match gives ERROR_FILE_NOT_FOUND, and a folder
    // that is not there gives ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(finder.FindFile((folder + "/missing/*.*").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(finder.FindFile((folder + "/").c_str()));
    EXPECT_EQ(finder.GetFileName(), "");
}

TEST(FileFindTest, RelativeSearchesGiveAbsolutePaths)
{
    std::string folder = testenv::MakeTempFolder("relative");
    testenv::WriteFileBytes(folder + "/x.txt", "");
    std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    CFileFind finder;
    BOOL found = finder.FindFile("x.txt");
    finder.FindNextFile();
    // The working folder is restored before the ASSERT. A failed ASSERT returns from the test and
    // would otherwise leave the process inside the temporary folder.
    std::filesystem::current_path(saved);
    ASSERT_TRUE(found);
    EXPECT_EQ(finder.GetFilePath(), CString(folder + "/x.txt"));
}

} // namespace
