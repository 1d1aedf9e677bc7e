#include "platform/settings/PrivateProfile.h"
#include "platform/errors/WinError.h"
#include "platform/settings/RegistryStore.h"
#include "platform/text/CodePage.h"
#include "support/LockHolder.h"
#include "support/ScopedConfigHome.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class PrivateProfileTest : public ::testing::Test
{
protected:
    void SetUp() override { m_path = testenv::MakeTempFolder("ini") + "/plugin.ini"; }

    std::string Get(
        const char* section, const char* key, const char* def = "<default>", DWORD size = 260)
    {
        std::vector<char> buffer(size + 1, 'X');
        DWORD n = GetPrivateProfileStringA(section, key, def, buffer.data(), size, m_path.c_str());
        EXPECT_EQ(buffer[n], '\0');
        return std::string(buffer.data(), n);
    }

    std::string m_path;
};

TEST_F(PrivateProfileTest, ValuesAreFoundWithTheSystemsMatchingTrimAndQuoteRules)
{
    testenv::WriteFileBytes(m_path,
        "; comment\r\n"
        "top=outside any section\r\n"
        "[Options]\r\n"
        "Plain=abc\r\n"
        "  Spaced  =   two words  \r\n"
        "Double=\"  kept blanks  \"\r\n"
        "Single='x'\r\n"
        "Mixed=\"x'\r\n"
        "Inner=a\"b\"c\r\n"
        "Twice=\"\"q\"\"\r\n"
        "Empty=\r\n"
        "NoEquals\r\n"
        "Equals=a=b\r\n"
        "plain=second\r\n"
        ";Hidden=1\r\n"
        "Lf=lf only\n"
        "  [ Other ]  \r\n"
        "Plain=other\r\n"
        "[options]\r\n"
        "Late=1\r\n"
        "[Japanese]\r\n"
        "表=値\r\n");
    struct Case
    {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"Options", "Plain", "abc"},
        {"OPTIONS", "PLAIN", "abc"}, // first occurrence wins, without case
        {"Options", "Spaced", "two words"},
        {"Options", "Double", "  kept blanks  "},
        {"Options", "Single", "x"},
        {"Options", "Mixed", "\"x'"},
        {"Options", "Inner", "a\"b\"c"},
        {"Options", "Twice", "\"q\""}, // one pair only
        {"Options", "Empty", ""},
        {"Options", "NoEquals", "<default>"},
        {"Options", "Equals", "a=b"},
        {"Options", "Hidden", "<default>"},
        {"Options", ";Hidden", "<default>"},
        {"Options", "Lf", "lf only"},
        {"Options", "Late", "<default>"}, // a later section of the same name is not read
        {"Other", "Plain", "other"},
        {"Japanese", "表", "値"},
        {"Missing", "Plain", "<default>"},
        {"", "top", "<default>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.section, c.key), c.expected) << c.section << "/" << c.key;
}

TEST_F(PrivateProfileTest, DefaultsLoseTrailingBlanksAndAMissingFileGivesThem)
{
    EXPECT_EQ(Get("Options", "Plain", "dflt  \t "), "dflt");
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Get("Options", "Plain", nullptr), "");
    EXPECT_EQ(GetPrivateProfileIntA("Options", "Plain", -4, m_path.c_str()), static_cast<UINT>(-4));
}

TEST_F(PrivateProfileTest, ResultsAreCutToTheBufferNeverThroughADoubleByteCharacter)
{
    testenv::WriteFileBytes(m_path, "[S]\r\nAscii=abcdef\r\nKana=aあいう\r\n");
    char buffer[8];
    EXPECT_EQ(GetPrivateProfileStringA("S", "Ascii", "", buffer, 4, m_path.c_str()), 3u);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    // "a" and two double-byte characters fit in 5 bytes; 6 would split the third.
    EXPECT_EQ(GetPrivateProfileStringA("S", "Kana", "", buffer, 7, m_path.c_str()), 5u);
    EXPECT_STREQ(buffer, "aあい");
    EXPECT_EQ(GetPrivateProfileStringA("S", "Kana", "", buffer, 8, m_path.c_str()), 7u);
    EXPECT_STREQ(buffer, "aあいう");
    EXPECT_EQ(GetPrivateProfileStringA("S", "Missing", "いろ", buffer, 4, m_path.c_str()), 2u);
    EXPECT_STREQ(buffer, "い");
    EXPECT_EQ(GetPrivateProfileStringA("S", "Ascii", "", buffer, 1, m_path.c_str()), 0u);
    EXPECT_STREQ(buffer, "");
}

TEST_F(PrivateProfileTest, NullSectionOrKeyListsNamesEachEndedByAZero)
{
    testenv::WriteFileBytes(m_path, "[One]\r\na=1\r\nbb=2\r\n; note\r\n[Two]\r\n");
    EXPECT_EQ(Get(nullptr, nullptr, ""), std::string("One\0Two\0", 8));
    EXPECT_EQ(Get("one", nullptr, ""), std::string("a\0bb\0", 5));
    EXPECT_EQ(Get("Two", nullptr, ""), "");
    // Too small: the last name is cut and two zero bytes end the buffer.
    char buffer[7];
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buffer, 7, m_path.c_str()), 5u);
    EXPECT_EQ(std::string(buffer, 7), std::string("One\0T\0\0", 7));
}

TEST_F(PrivateProfileTest, IntegersAreSignedDecimalAndEmptyValuesGiveTheDefault)
{
    testenv::WriteFileBytes(
        m_path, "[N]\r\nA=12\r\nB= -3 \r\nC=\r\nD=7x\r\nE=\"5\"\r\nF=x\r\nG=99999999999\r\n");
    struct Case
    {
        const char* key;
        int expected;
    };
    const Case cases[] = {{"A", 12}, {"B", -3}, {"C", 42}, {"D", 7}, {"E", 5}, {"F", 0},
        {"G", 2147483647}, {"Missing", 42}};
    for (const Case& c : cases)
        EXPECT_EQ(
            static_cast<int>(GetPrivateProfileIntA("N", c.key, 42, m_path.c_str())), c.expected)
            << c.key;
}

TEST_F(PrivateProfileTest, WritesChangeOneLineAndKeepTheRestOfTheFile)
{
    testenv::WriteFileBytes(m_path,
        "; kept comment\r\n"
        "[Options]\r\n"
        "First=1\r\n"
        "Second = 2\n"
        "\r\n"
        "[Other]\r\n"
        "First=x");
    ASSERT_TRUE(WritePrivateProfileStringA("options", "second", "two", m_path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Options", "Third", "3", m_path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Other", "Last", "y", m_path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("New", "Key", "new value", m_path.c_str()));
    EXPECT_EQ(testenv::ReadFileBytes(m_path),
        "; kept comment\r\n"
        "[Options]\r\n"
        "First=1\r\n"
        "Second=two\n"
        "Third=3\r\n"
        "\r\n"
        "[Other]\r\n"
        "First=x\r\n"
        "Last=y\r\n"
        "\r\n"
        "[New]\r\n"
        "Key=new value\r\n");

    ASSERT_TRUE(WritePrivateProfileStringA("Options", "First", nullptr, m_path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Options", "Absent", nullptr, m_path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Other", nullptr, nullptr, m_path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Absent", nullptr, nullptr, m_path.c_str()));
    EXPECT_EQ(testenv::ReadFileBytes(m_path),
        "; kept comment\r\n"
        "[Options]\r\n"
        "Second=two\n"
        "Third=3\r\n"
        "\r\n"
        "[New]\r\n"
        "Key=new value\r\n");
}

// A file that starts with a UTF-8 byte-order mark has its first section
// found; a write changes that section and keeps the mark.
TEST_F(PrivateProfileTest, AByteOrderMarkBeforeTheFirstSectionIsNoPartOfIt)
{
    testenv::WriteFileBytes(m_path, "\xEF\xBB\xBF[InternetShortcut]\r\nURL=http://a/\r\n");
    EXPECT_EQ(Get("InternetShortcut", "URL"), "http://a/");
    EXPECT_EQ(std::string(Get(nullptr, nullptr).c_str()), "InternetShortcut");
    ASSERT_TRUE(WritePrivateProfileStringA("InternetShortcut", "URL", "http://b/", m_path.c_str()));
    EXPECT_EQ(
        testenv::ReadFileBytes(m_path), "\xEF\xBB\xBF[InternetShortcut]\r\nURL=http://b/\r\n");
    EXPECT_EQ(Get("InternetShortcut", "URL"), "http://b/");
}

TEST_F(PrivateProfileTest, EveryKeyWrittenReadsBackWhateverTheLastLineEnds)
{
    // The last line of a file the user edited may end without a line break,
    // in a CR alone, or be a blank line of either kind.
    const char* files[] = {
        "[s]\r\nk=v",
        "[s]\r\nk=v\r",
        "[s]\r\nk=v\r\n\r",
        "[s]\r\nk=v\r\n ",
        "[s]\r",
        "[s]",
    };
    for (const char* file : files) {
        std::string shown;
        for (const char* p = file; *p; ++p) {
            if (*p == '\r')
                shown += "<CR>";
            else if (*p == '\n')
                shown += "<LF>";
            else
                shown += *p;
        }
        testenv::WriteFileBytes(m_path, file);
        ASSERT_TRUE(WritePrivateProfileStringA("s", "n", "x", m_path.c_str())) << shown;
        ASSERT_TRUE(WritePrivateProfileStringA("t", "m", "y", m_path.c_str())) << shown;
        EXPECT_EQ(Get("s", "n"), "x") << shown;
        EXPECT_EQ(Get("t", "m"), "y") << shown;
        if (std::strchr(file, 'k')) {
            EXPECT_EQ(Get("s", "k"), "v") << shown;
        }
    }
}

TEST_F(PrivateProfileTest, TheFileIsCreatedButItsFolderIsNot)
{
    std::string fresh = testenv::MakeTempFolder("ini") + "/new.ini";
    ASSERT_TRUE(WritePrivateProfileStringA("Options", "Key", "値", fresh.c_str()));
    EXPECT_EQ(testenv::ReadFileBytes(fresh), "[Options]\r\nKey=値\r\n");

    std::string nowhere = testenv::MakeTempFolder("ini") + "/missing/new.ini";
    EXPECT_FALSE(WritePrivateProfileStringA("Options", "Key", "x", nowhere.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(std::filesystem::exists(nowhere));

    // A relative name lives in the configuration folder.
    CScopedConfigHome home;
    std::filesystem::create_directory(home.Folder() + "/Dorvane");
    ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "v", "relative.ini"));
    EXPECT_EQ(testenv::ReadFileBytes(home.Folder() + "/Dorvane/relative.ini"), "[S]\r\nK=v\r\n");
    char buffer[8];
    GetPrivateProfileStringA("S", "K", "", buffer, sizeof buffer, "relative.ini");
    EXPECT_STREQ(buffer, "v");
}

TEST_F(PrivateProfileTest, LineBreaksInSectionKeyOrValueAreRefused)
{
    testenv::WriteFileBytes(m_path, "[Options]\r\nA=1\r\n");
    const char* const bad[][3] = {
        {"Options", "A", "x\r\nInjected=1"},
        {"Options", "A", "x\ny"},
        {"Options", "A\rB", "1"},
        {"Opt\nions", "A", "1"},
    };
    for (const auto& args : bad) {
        EXPECT_FALSE(WritePrivateProfileStringA(args[0], args[1], args[2], m_path.c_str()));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(testenv::ReadFileBytes(m_path), "[Options]\r\nA=1\r\n");
}

TEST_F(PrivateProfileTest, TheFailureHookFailsOnlyTheChosenKey)
{
    testenv::WriteFileBytes(m_path, "[Options]\r\nA=1\r\n");
    PrivateProfileWriteFailureHook previous = SetPrivateProfileWriteFailureHook(
        [&](const CString& file, const CString& section, const CString& key) {
            return file == m_path.c_str() && section == "Options" && key == "B";
        });
    EXPECT_FALSE(WritePrivateProfileStringA("Options", "B", "2", m_path.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_TRUE(WritePrivateProfileStringA("Options", "C", "3", m_path.c_str()));
    SetPrivateProfileWriteFailureHook(previous);
    EXPECT_EQ(testenv::ReadFileBytes(m_path), "[Options]\r\nA=1\r\nC=3\r\n");
    // No temporary file is left behind.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry :
        std::filesystem::directory_iterator(std::filesystem::path(m_path).parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

} // namespace

// A settings file beside a program that lies in a folder others can write
// (sticky, as the system's temporary folder is): nothing there is taken for
// the settings, neither what a link under its name leads to nor a file of
// the user's, and nothing is written there, where the next read would not
// take it either; the user is told once. An ordinary read (a shortcut file
// someone shared) still reads what is there.
TEST(PrivateProfileSettingsTest, InAFolderOthersCanWriteNothingIsReadOrWritten)
{
    const std::string folder = testenv::MakeTempFolder("shared");
    ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
    const std::string path = folder + "/Tranvek.ini";
    const std::string victim = testenv::MakeTempFolder("home") + "/.bashrc";
    const std::string planted = "[Options]\r\nANTENNATITLE=\"planted\"\r\n";
    testenv::WriteFileBytes(victim, planted);
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    std::vector<CString> notices;
    RegistryNoticeHook previous
        = SetRegistryNoticeHook([&](const CString& text) { notices.push_back(text); });
    auto setting = [&](const char* key) {
        char buffer[64] = {};
        GetSettingsIniString("Options", key, "<default>", buffer, sizeof buffer, path.c_str());
        return std::string(buffer);
    };

    EXPECT_EQ(setting("ANTENNATITLE"), "<default>");
    EXPECT_EQ(GetSettingsIniInt("Options", "ANTENNATITLE", 7, path.c_str()), 7u);
    char any[64] = {};
    GetPrivateProfileStringA("Options", "ANTENNATITLE", "", any, sizeof any, path.c_str());
    EXPECT_STREQ(any, "planted");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].Find(FromFileSystemPath(path)), -1) << notices[0].GetString();

    EXPECT_FALSE(
        WritePrivateProfileStringA("Options", "EXPORTFAVORITESDIR", "\"/a/\"", path.c_str()));
    EXPECT_EQ(testenv::ReadFileBytes(victim), planted);
    struct stat status;
    ASSERT_EQ(lstat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));

    // Nor is a file of the user's own there.
    ASSERT_EQ(unlink(path.c_str()), 0);
    testenv::WriteFileBytes(path, "[Options]\r\nEXPORTFAVORITESDIR=\"/a/\"\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(setting("EXPORTFAVORITESDIR"), "<default>");
    SetRegistryNoticeHook(previous);
    EXPECT_EQ(notices.size(), 1u);
}

// Anyone who can open a folder can lock it, and keep it locked: a write of
// a settings file there never waits on such a lock.
TEST(PrivateProfileSettingsTest, AWriteNeverWaitsOnALockSomeoneElseHoldsOnTheFolder)
{
    const std::string folder = testenv::MakeTempFolder("shared");
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    const std::string path = folder + "/Tranvek.ini";
    testenv::CLockHolder holder(folder);
    ASSERT_TRUE(holder.Holding());

    std::future<BOOL> write = std::async(std::launch::async,
        [&] { return WritePrivateProfileStringA("Options", "A", "1", path.c_str()); });
    // Far longer than a write takes; a write that waits on the lock would
    // wait until it is released.
    const bool ended = write.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    holder.Release();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(write.get());
    EXPECT_EQ(testenv::ReadFileBytes(path), "[Options]\r\nA=1\r\n");
}

// Another user planted a link under a settings INI file's name while its
// folder was open to them, or a file of their own; the folder has been
// closed since: the settings lock closed the user's settings folder (a
// relative name), or the plug-in folder is no longer writable by others.
// Nothing is read from what they planted, and a write replaces it with the
// user's own file: the file a link leads to stays as it was.
TEST(PrivateProfileSettingsTest,
    WhatAnotherUserPlantedIsNeverReadNorWrittenThroughOnceTheFolderIsClosed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can plant a file as another user";
    const struct
    {
        const char* name;
        bool relative;
        mode_t closed;
        bool link;
    } cases[] = {
        {"a link in the settings folder, closed by the lock", true, 0700, true},
        {"a link beside the plug-in, its folder closed since", false, 0755, true},
        {"another user's file beside the plug-in", false, 0755, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScopedConfigHome home;
        const std::string folder
            = c.relative ? CRegistryStore::GetFolderPath() : testenv::MakeTempFolder("plugin");
        const std::string fileName = c.relative ? "Quibel.ini" : folder + "/Tranvek.ini";
        const std::string path = folder + (c.relative ? "/Quibel.ini" : "/Tranvek.ini");
        mkdir(folder.c_str(), 0777);
        ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
        const std::string victim = testenv::MakeTempFolder("home") + "/.bashrc";
        const std::string planted = "keep\n\n[S]\r\nK=planted\r\n";
        testenv::WriteFileBytes(c.link ? victim : path, planted);
        if (c.link) {
            ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
        }
        ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0);
        if (!c.relative) {
            ASSERT_EQ(chmod(folder.c_str(), c.closed), 0);
        }
        std::vector<CString> notices;
        RegistryNoticeHook previous
            = SetRegistryNoticeHook([&](const CString& text) { notices.push_back(text); });
        auto setting = [&](const char* key) {
            char buffer[64] = {};
            GetSettingsIniString("S", key, "<default>", buffer, sizeof buffer, fileName.c_str());
            return std::string(buffer);
        };

        EXPECT_TRUE(WritePrivateProfileStringA("S", "N", "v", fileName.c_str()));
        EXPECT_EQ(setting("K"), "<default>");
        EXPECT_EQ(setting("N"), "v");
        EXPECT_TRUE(WritePrivateProfileStringA("S", "M", "w", fileName.c_str()));
        EXPECT_EQ(setting("N"), "v");
        EXPECT_EQ(setting("M"), "w");
        SetRegistryNoticeHook(previous);
        if (c.link) {
            EXPECT_EQ(testenv::ReadFileBytes(victim), planted);
        }
        struct stat status;
        ASSERT_EQ(lstat(path.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_uid, geteuid());
        EXPECT_EQ(status.st_mode & 07777, 0600u);
        struct stat folderStatus;
        ASSERT_EQ(stat(folder.c_str(), &folderStatus), 0);
        EXPECT_EQ(folderStatus.st_mode & 07777, c.closed);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].Find(FromFileSystemPath(path)), -1) << notices[0].GetString();
    }
}

// The user's own link beside the plug-in leads into a folder that others can
// write, where another user put a link of theirs under the name it names,
// to a file of the user's: their link must not be followed, and nothing
// is read from where it leads.
TEST(PrivateProfileSettingsTest, AnotherUsersLinkFurtherAlongTheUsersOwnIsNeverFollowed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can plant a link as another user";
    CScopedConfigHome home;
    const std::string plugin = testenv::MakeTempFolder("plugin");
    const std::string open = testenv::MakeTempFolder("open");
    ASSERT_EQ(chmod(plugin.c_str(), 0755), 0);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    const std::string file = testenv::MakeTempFolder("home") + "/private.ini";
    testenv::WriteFileBytes(file, "[S]\r\nK=private\r\n");
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    ASSERT_EQ(symlink((open + "/Tranvek.ini").c_str(), (plugin + "/Tranvek.ini").c_str()), 0);
    ASSERT_EQ(symlink(file.c_str(), (open + "/Tranvek.ini").c_str()), 0);
    ASSERT_EQ(lchown((open + "/Tranvek.ini").c_str(), 65534, 65534), 0);
    RegistryNoticeHook previous = SetRegistryNoticeHook([](const CString&) {});
    char buffer[64] = {};
    GetSettingsIniString(
        "S", "K", "<default>", buffer, sizeof buffer, (plugin + "/Tranvek.ini").c_str());
    SetRegistryNoticeHook(previous);
    EXPECT_STREQ(buffer, "<default>");
}
