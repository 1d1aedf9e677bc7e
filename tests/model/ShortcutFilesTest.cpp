/*
 * Tests how favorites become internet shortcut files in a temporary folder. Titles turn into file
 * names: blanks at the ends are trimmed, characters a name cannot hold become "_", and long names
 * are cut to fit 255 bytes. Nodes lacking a title or URL are skipped, and alike titles share one
 * file. Nothing is written when the process did not make the folder. Each test gets its folder
 * from the fixture and reads a shortcut's URL back through UrlIn.
 */
#include "model/ShortcutFiles.h"
#include "foundation/AppPaths.h"
#include "foundation/FileUtils.h"
#include "foundation/InternetShortcut.h"
#include "foundation/TempDir.h"
#include "model/QbFolder.h"
#include "model/QbURL.h"
#include "platform/text/CodePage.h"
#include "support/TestEnvironment.h"

#include "NodeFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ShortcutFilesTest : public testing::Test
{
protected:
    // Every expected path is built from m_temp.GetPath(), so a failed SetPath stops the test
    // before anything is written.
    void SetUp() override { ASSERT_TRUE(m_temp.SetPath(GetTempFolderPath())); }

    static CString UrlIn(const CString& path)
    {
        // The read's success is not checked; tests compare the returned text instead.
        CString url;
        ReadInternetShortcutUrl(path, url);
        return url;
    }

    CTempDir m_temp;
};

TEST_F(ShortcutFilesTest, FilesAreNamedAfterTitlesWithForbiddenCharactersReplaced)
{
    TreePtr root {new CQbFolder("root")};
    CQbObject* site = AddChild(root.get(), new CQbURL(" a/b:c ", "http://a/"));
    CQbObject* folder = AddChild(root.get(), new CQbFolder("folder"));
    CQbObject* untitled = AddChild(root.get(), new CQbURL("", "http://untitled/"));
    const CString temp = m_temp.GetPath();

    // Only the site gets a file, because the folder and the untitled favorite fail HasTitleAndURL.
    // " a/b:c " is trimmed to "a/b:c", and then '/' and ':' become '_'.
    CStringVector paths = WriteShortcutFilesToTemp({site, folder, untitled});
    ASSERT_EQ(paths, CStringVector {temp + "a_b_c.url"});
    EXPECT_EQ(UrlIn(paths[0]), "http://a/");
    EXPECT_FALSE(HasTitleAndURL(folder));
    EXPECT_FALSE(HasTitleAndURL(untitled));

    CString path;
    // A node without a title and URL is refused, and the out path is left empty.
    EXPECT_FALSE(WriteShortcutFile(temp, folder, path));
    EXPECT_EQ(path, "");
}

// A title becomes a name the system can hold, as the names of Favorites
// do: blanks around it go, and what no name holds becomes "_", control
// bytes included.
TEST_F(ShortcutFilesTest, TitlesLoseWhatAFileNameCannotHold)
{
    // Each case pairs a title with the expected name. 0x01 to 0x1F, tab and line breaks become
    // "_", while DEL (0x7F) and Japanese are kept.
    const struct
    {
        const char* title;
        const char* name;
    } cases[] = {
        {"\t Site \t", "Site.url"},
        {"<a>*b?\"c|d;e\\f", "_a__b__c_d_e_f.url"},
        {"tab\there", "tab_here.url"},
        {"line\r\nbreak\x1B", "line__break_.url"},
        {"a\x01"
         "b\x1F",
            "a_b_.url"},
        {"表示\x7F", "表示\x7F.url"},
    };
    const CString temp = m_temp.GetPath();
    for (const auto& c : cases) {
        TreePtr root {new CQbFolder("root")};
        CQbObject* node = AddChild(root.get(), new CQbURL(c.title, "http://a/"));
        EXPECT_EQ(WriteShortcutFilesToTemp({node}), CStringVector {temp + c.name}) << c.title;
    }
}

TEST_F(ShortcutFilesTest, AlikeTitlesShareOneFileThatTheLaterWrites)
{
    TreePtr root {new CQbFolder("root")};
    CQbObject* first = AddChild(root.get(), new CQbURL("Same", "http://first/"));
    CQbObject* second = AddChild(root.get(), new CQbURL("Same", "http://second/"));
    // Both favorites map to "Same.url", so the second write replaces the first. Both paths are
    // then equal, and the file holds the second URL.
    CStringVector paths = WriteShortcutFilesToTemp({first, second});
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], paths[1]);
    EXPECT_EQ(UrlIn(paths[0]), "http://second/");
}

TEST_F(ShortcutFilesTest, LongTitlesAreCutBetweenCharactersToFitTheFileSystem)
{
    std::string japanese;
    for (int i = 0; i < 200; ++i)
        japanese += "表"; // three bytes on disk, trail byte 0x5C in code page 932
    struct Case
    {
        const char* name;
        std::string title;
        std::string fileName; // on disk
    };
    // Lengths are counted in disk bytes after ToFileSystemPath: 251 name bytes plus ".url" reach
    // the 255-byte limit, so a 252-byte title loses one byte.
    const Case cases[] = {
        // 83 characters: 249 bytes and ".url" make 253; one more is 256.
        {"double-byte title", japanese, ToFileSystemPath(japanese.substr(0, 83 * 2)) + ".url"},
        {"name of exactly 255 bytes", std::string(251, 'a'), std::string(251, 'a') + ".url"},
        {"one byte too long", std::string(252, 'b'), std::string(251, 'b') + ".url"},
    };
    for (const Case& test : cases) {
        TreePtr root {new CQbFolder("root")};
        CQbObject* node = AddChild(root.get(), new CQbURL(CString(test.title), "http://long/"));
        CString path;
        ASSERT_TRUE(WriteShortcutFile(m_temp.GetPath(), node, path)) << test.name;
        std::string name = ToFileSystemPath(path.Str());
        // Only the last path component is compared, in disk bytes.
        EXPECT_EQ(name.substr(name.rfind('/') + 1), test.fileName) << test.name;
        EXPECT_EQ(UrlIn(path), "http://long/") << test.name;
    }
}

TEST_F(ShortcutFilesTest, WithoutAFolderOfItsOwnTheProcessWritesNothing)
{
    TreePtr root {new CQbFolder("root")};
    CQbObject* site = AddChild(root.get(), new CQbURL("site", "http://a/"));
    // The folder of the process's name exists, but the process did not make
    // it: nothing goes there.
    m_temp.Clear();
    ASSERT_TRUE(CreateDirectoryTree(GetTempFolderPath()));
    EXPECT_TRUE(WriteShortcutFilesToTemp({site}).empty());
    EXPECT_TRUE(IsFolderEmpty(GetTempFolderPath()));
    DeleteFolderTree(GetTempFolderPath());

    CString path;
    // The write fails in a missing folder, yet the out path is still folder + title + ".url".
    EXPECT_FALSE(WriteShortcutFile("/nonexistent-folder/", site, path));
    EXPECT_EQ(path, "/nonexistent-folder/site.url") << "the path is kept on failure";
}

TEST_F(ShortcutFilesTest, ALinkInTheFolderIsReplacedNeverFollowed)
{
    // What another user could leave where a shortcut is written: a link to
    // one of this user's files, under the name of a dragged title.
    const std::string victim = testenv::MakeTempFolder("victim") + "/.bashrc";
    testenv::WriteFileBytes(victim, "keep");
    const std::string temp = ToFileSystemPath(m_temp.GetPath().Str());
    ASSERT_EQ(symlink(victim.c_str(), (temp + "site.url").c_str()), 0);

    TreePtr root {new CQbFolder("root")};
    CQbObject* site = AddChild(root.get(), new CQbURL("site", "http://a/"));
    CStringVector paths = WriteShortcutFilesToTemp({site});
    ASSERT_EQ(paths, CStringVector {m_temp.GetPath() + "site.url"});
    EXPECT_EQ(testenv::ReadFileBytes(victim), "keep");
    struct stat status;
    // lstat does not follow links, so a regular file with mode 0600 proves the link was replaced
    // rather than written through, and the victim still reads "keep".
    ASSERT_EQ(lstat((temp + "site.url").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(UrlIn(paths[0]), "http://a/");
}

} // namespace
