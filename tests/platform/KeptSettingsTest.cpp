// A settings file that another user could have put there or written (the
// user's own, made under a permissive umask long ago, say) is never read,
// whatever its folder allowed before this start, and never lost: it is
// moved aside as it was, owner and mode untouched, under a name the user is
// told with the way to take it back. Nothing another user does to a kept
// copy (putting it back under its name, writing through a descriptor they
// opened earlier) makes it read as the user's settings.
#include "platform/errors/WinError.h"
#include "platform/settings/PrivateProfile.h"
#include "platform/settings/RegistryStore.h"
#include "platform/settings/WinReg.h"
#include "platform/text/CodePage.h"
#include "support/OtherUser.h"
#include "support/ScopedConfigHome.h"
#include "support/SettingsChecks.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using testenv::CSettingsNotices;

namespace {

const char kOptions[] = "Software\\Dorvane\\Quibel Korvelle\\Options";
const char kRegistry[] = "; HKEY_CURRENT_USER\n"
                         "\n"
                         "[Software\\Dorvane\\Quibel Korvelle\\Options]\n"
                         "\"ProxyAddress\"=\"proxy.example\"\n"
                         "\"PorxyPort\"=dword:00000bb8\n"
                         "\"UserAgent\"=\"mine\"\n";
const char kIni[] = "[Options]\r\n"
                    "EXPORTANTENNAFILE=\"/home/me/antenna.html\"\r\n"
                    "ANTENNATITLE=\"my title\"\r\n";
// What another user wrote into a file of the user's that they could write.
const char kTheirRegistry[] = "[Software\\Dorvane\\Quibel Korvelle\\Options]\n"
                              "\"ProxyAddress\"=\"attacker:8080\"\n";
const char kTheirIni[] = "[Options]\r\nANTENNATITLE=\"attacker:8080\"\r\n";
const char kTheirs[] = "attacker:8080";

enum class Kind
{
    Registry,
    // A relative name, in the user's settings folder.
    SettingsIni,
    // A whole path, in a plug-in's folder.
    PluginIni,
};

struct stat StatusOf(const std::string& path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        status = {};
    return status;
}

mode_t ModeOf(const std::string& path)
{
    return StatusOf(path).st_mode & 07777;
}

// A settings value as a start reads it, or "<missing>".
std::string Read(Kind kind, const std::string& fileName, const char* key)
{
    if (kind == Kind::Registry) {
        RegistryValue value;
        return CRegistryStore::QueryValue(kOptions, key, value) == ERROR_SUCCESS ? value.data
                                                                                 : "<missing>";
    }
    char buffer[260] = {};
    GetSettingsIniString("Options", key, "<missing>", buffer, sizeof buffer, fileName.c_str());
    return buffer;
}

bool Write(Kind kind, const std::string& fileName, const char* key, const char* text)
{
    if (kind == Kind::Registry) {
        RegistryValue value;
        value.name = key;
        value.type = REG_SZ;
        value.data = text;
        return CRegistryStore::SetValue(kOptions, value, TRUE) == ERROR_SUCCESS;
    }
    return WritePrivateProfileStringA("Options", key, text, fileName.c_str());
}

// Where a settings file of the kind lies in a fresh configuration home.
struct Place
{
    explicit Place(Kind kind)
    {
        const bool registry = kind == Kind::Registry;
        folder = kind == Kind::PluginIni ? testenv::MakeTempFolder("plugin")
                                         : CRegistryStore::GetFolderPath();
        const std::string name = registry ? "registry"
            : kind == Kind::PluginIni     ? "Tranvek.ini"
                                          : "Quibel.ini";
        file = folder + "/" + name;
        fileName = kind == Kind::PluginIni ? file : name;
        key = registry ? "ProxyAddress" : "ANTENNATITLE";
        value = registry ? "proxy.example" : "my title";
        original = registry ? kRegistry : kIni;
    }

    std::string folder;
    std::string file;
    std::string fileName;
    const char* key;
    std::string value;
    std::string original;
};

// The user's own file in its place, with the file and its folder open to
// another user's writing.
void OpenToOthers(const Place& place)
{
    testenv::LetOtherUserReach(place.folder);
    mkdir(place.folder.c_str(), 0700);
    ASSERT_EQ(chmod(place.folder.c_str(), 0777), 0);
    testenv::WriteFileBytes(place.file, place.original);
    ASSERT_EQ(chmod(place.file.c_str(), 0666), 0);
}

// Gives the other user the permissions `perms` (rwx as 4, 2, 1) on the file
// through its access list, as setfacl -m u:nobody:... does: the group bits of
// its mode become the list's mask and the owning group gets nothing.
bool LetOtherUserThrough(const std::string& path, std::uint16_t perms)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return false;
    const std::uint32_t any = 0xFFFFFFFF;
    const struct
    {
        std::uint16_t tag;
        std::uint16_t perms;
        std::uint32_t id;
    } entries[] = {
        {0x01, static_cast<std::uint16_t>((status.st_mode >> 6) & 7), any}, // the owner
        {0x02, perms, testenv::kOtherUser}, // the other user
        {0x04, 0, any}, // the owning group
        {0x10, perms, any}, // the mask
        {0x20, static_cast<std::uint16_t>(status.st_mode & 7), any}, // everyone else
    };
    std::string list(4, '\0');
    list[0] = 2; // the list's version
    for (const auto& entry : entries) {
        for (int byte = 0; byte < 2; ++byte)
            list += static_cast<char>(entry.tag >> (8 * byte));
        for (int byte = 0; byte < 2; ++byte)
            list += static_cast<char>(entry.perms >> (8 * byte));
        for (int byte = 0; byte < 4; ++byte)
            list += static_cast<char>(entry.id >> (8 * byte));
    }
    return setxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) == 0;
}

} // namespace

// Every kind of file the rule refuses, in every kind of folder: not read,
// kept aside as it was and named to the user, who can take it back as the
// notice says (copy it to a new file of the user's alone under its name).
TEST(KeptSettingsTest, ARefusedFileIsKeptAsItWasAndCanBeTakenBackAsTold)
{
    const struct
    {
        const char* name;
        Kind kind;
        mode_t folderMode;
        mode_t fileMode;
        // A group that is not the user's own, given to the file.
        bool foreignGroup;
        // A second name of the file, elsewhere.
        bool secondName;
    } cases[] = {
        {"a registry in a folder no one else could enter", Kind::Registry, 0700, 0666, false,
            false},
        {"a registry in a folder everyone could enter", Kind::Registry, 0777, 0666, false, false},
        {"a registry another group could write", Kind::Registry, 0755, 0664, true, false},
        {"a registry of the user's alone with a second name", Kind::Registry, 0700, 0600, false,
            true},
        {"a settings INI in a folder everyone could enter", Kind::SettingsIni, 0777, 0666, false,
            false},
        {"a plug-in's INI in a folder no one else could enter", Kind::PluginIni, 0700, 0666, false,
            false},
        {"a plug-in's INI in a folder others can enter", Kind::PluginIni, 0755, 0666, false, false},
    };
    for (const auto& c : cases) {
        if (c.foreignGroup && geteuid() != 0)
            continue;
        SCOPED_TRACE(c.name);
        CScopedConfigHome home;
        const Place place(c.kind);
        const std::string kept = place.file + ".refused";
        const std::string second = testenv::MakeTempFolder("elsewhere") + "/second";
        mkdir(place.folder.c_str(), 0700);
        ASSERT_EQ(chmod(place.folder.c_str(), c.folderMode), 0);
        testenv::WriteFileBytes(place.file, place.original);
        if (c.foreignGroup) {
            ASSERT_EQ(chown(place.file.c_str(), geteuid(), testenv::kOtherGroup), 0);
        }
        ASSERT_EQ(chmod(place.file.c_str(), c.fileMode), 0);
        if (c.secondName) {
            ASSERT_EQ(link(place.file.c_str(), second.c_str()), 0);
        }
        const struct stat before = StatusOf(place.file);
        CSettingsNotices notices;

        // A start reads the settings; the settings are written as it ends.
        EXPECT_EQ(Read(c.kind, place.fileName, place.key), "<missing>");
        EXPECT_EQ(Read(c.kind, place.fileName, place.key), "<missing>");
        ASSERT_TRUE(Write(c.kind, place.fileName, "Added", "new"));
        EXPECT_EQ(Read(c.kind, place.fileName, "Added"), "new");
        EXPECT_EQ(ModeOf(place.file), 0600u);

        EXPECT_EQ(testenv::ReadFileBytes(kept), place.original);
        const struct stat after = StatusOf(kept);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        ASSERT_EQ(notices.texts.size(), 1u);
        const CString& notice = notices.texts[0];
        EXPECT_NE(notice.Find(FromFileSystemPath(place.file) + " "), -1) << notice.GetString();
        EXPECT_NE(notice.Find(FromFileSystemPath(kept)), -1) << notice.GetString();

        ASSERT_TRUE(testenv::TakeBackAsTold(notice, kept, place.file)) << notice.GetString();
        EXPECT_EQ(Read(c.kind, place.fileName, place.key), place.value);
        EXPECT_EQ(notices.texts.size(), 1u);
    }
}

// A file that cannot be moved aside (every name for a kept copy taken, say
// by another user while the folder was open to them) is not the user's
// settings either: it stays as it was, refused, and the user is told; the
// settings folder stays closed all the same.
TEST(KeptSettingsTest, AFileThatCannotBeKeptAsideIsNeverReadAsTheUsers)
{
    for (const Kind kind : {Kind::Registry, Kind::PluginIni}) {
        SCOPED_TRACE(kind == Kind::PluginIni ? "a plug-in's INI" : "a registry");
        CScopedConfigHome home;
        const Place place(kind);
        mkdir(place.folder.c_str(), 0700);
        const mode_t folderMode = kind == Kind::PluginIni ? 0755 : 0777;
        ASSERT_EQ(chmod(place.folder.c_str(), folderMode), 0);
        testenv::WriteFileBytes(place.file, place.original);
        ASSERT_EQ(chmod(place.file.c_str(), 0666), 0);
        for (int number = 1; number < 100; ++number) {
            const std::string taken
                = place.file + ".refused" + (number > 1 ? "." + std::to_string(number) : "");
            testenv::WriteFileBytes(taken, "theirs");
            if (geteuid() == 0) {
                ASSERT_EQ(lchown(taken.c_str(), testenv::kOtherUser, testenv::kOtherGroup), 0);
            }
        }
        CSettingsNotices notices;

        EXPECT_EQ(Read(kind, place.fileName, place.key), "<missing>");
        EXPECT_EQ(Read(kind, place.fileName, place.key), "<missing>");
        EXPECT_FALSE(Write(kind, place.fileName, "Added", "new"));
        EXPECT_EQ(Read(kind, place.fileName, place.key), "<missing>");

        EXPECT_EQ(testenv::ReadFileBytes(place.file), place.original);
        EXPECT_EQ(ModeOf(place.file), 0666u);
        EXPECT_EQ(ModeOf(place.folder), kind == Kind::PluginIni ? 0755u : 0700u);
        EXPECT_EQ(testenv::ReadFileBytes(place.file + ".refused.99"), "theirs");
        ASSERT_FALSE(notices.texts.empty());
        EXPECT_NE(notices.texts[0].Find(FromFileSystemPath(place.file) + " "), -1)
            << notices.texts[0].GetString();
        EXPECT_NE(notices.texts[0].Find("残すことができなかった"), -1)
            << notices.texts[0].GetString();
    }
}

// Another user who can still enter the folder as it is closed moves the
// user's file that they can write (the registry, hidden under a name no
// settings file has) back under the registry's name again and again: it is
// never read as the user's settings, closed or not.
TEST(KeptSettingsTest, AFileMovedUnderASettingsNameAsTheFolderIsClosedIsNeverRead)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    constexpr int kTrials = 60;
    int read = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        CScopedConfigHome home;
        const std::string folder = CRegistryStore::GetFolderPath();
        testenv::LetOtherUserReach(folder);
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
        ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
        const std::string file = CRegistryStore::GetFilePath();
        const std::string hidden = folder + "/.hidden";
        testenv::WriteFileBytes(hidden, kRegistry);
        ASSERT_EQ(chmod(hidden.c_str(), 0666), 0);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t other = fork();
        if (other == 0) {
            if (setgid(testenv::kOtherGroup) != 0 || setuid(testenv::kOtherUser) != 0)
                _exit(1);
            const char byte = 'r';
            if (write(ready[1], &byte, 1) != 1)
                _exit(1);
            // Until the folder is closed to them.
            while ((rename(hidden.c_str(), file.c_str()) == 0 || errno != EACCES)
                && (rename(file.c_str(), hidden.c_str()) == 0 || errno != EACCES)) { }
            _exit(0);
        }
        ASSERT_GT(other, 0);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        close(ready[0]);
        close(ready[1]);
        RegistryNoticeHook previous = SetRegistryNoticeHook([](const CString&) {});
        const std::string atStart = Read(Kind::Registry, "", "ProxyAddress");
        kill(other, SIGKILL);
        waitpid(other, nullptr, 0);
        const std::string later = Read(Kind::Registry, "", "ProxyAddress");
        SetRegistryNoticeHook(previous);
        read += atStart != "<missing>" || later != "<missing>";
    }
    EXPECT_EQ(read, 0) << "of " << kTrials << " trials";
}

// Another user wrote their proxy into the user's own file that they could
// write, in a folder open to them, and gave it a second name too long to
// keep aside. Whatever they do after each start (the folder opened to them
// again, the kept copy put back under its name, their second name taken
// away), their value is never read, in the settings folder or beside a
// plug-in.
TEST(KeptSettingsTest, AKeptCopyPutBackUnderItsNameIsNeverRead)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    for (const Kind kind : {Kind::Registry, Kind::PluginIni}) {
        SCOPED_TRACE(kind == Kind::PluginIni ? "a plug-in's INI" : "a registry");
        CScopedConfigHome home;
        const Place place(kind);
        ASSERT_NO_FATAL_FAILURE(OpenToOthers(place));
        const std::string theirs = kind == Kind::Registry ? kTheirRegistry : kTheirIni;
        const std::string longName = place.folder + "/" + std::string(250, 'x');
        ASSERT_TRUE(testenv::AsOtherUser([&] {
            const int fd = open(place.file.c_str(), O_WRONLY | O_TRUNC);
            return fd >= 0 && write(fd, theirs.data(), theirs.size()) == ssize_t(theirs.size())
                && close(fd) == 0 && link(place.file.c_str(), longName.c_str()) == 0;
        }));
        CSettingsNotices notices;

        for (int start = 0; start < 4; ++start) {
            SCOPED_TRACE(start);
            EXPECT_NE(Read(kind, place.fileName, place.key), kTheirs);
            Write(kind, place.fileName, "Mark", std::to_string(start).c_str());
            EXPECT_NE(Read(kind, place.fileName, place.key), kTheirs);
            ASSERT_EQ(chmod(place.folder.c_str(), 0777), 0);
            testenv::AsOtherUser([&] {
                for (int number = 1; number < 100; ++number)
                    rename(
                        (place.file + ".refused" + (number > 1 ? "." + std::to_string(number) : ""))
                            .c_str(),
                        place.file.c_str());
                unlink(longName.c_str());
                return true;
            });
        }
        // One more start: what it saves as it ends holds nothing of theirs.
        EXPECT_NE(Read(kind, place.fileName, place.key), kTheirs);
        if (Write(kind, place.fileName, "Mark", "last")) {
            const std::string saved = testenv::ReadFileBytes(place.file);
            EXPECT_EQ(saved.find(kTheirs), std::string::npos) << saved;
        }
        EXPECT_NE(Read(kind, place.fileName, place.key), kTheirs);
    }
}

// Another user's process that opened a settings file while it and its
// folder were open to them, and writes their settings through that
// descriptor each time it is told to.
class CHeldOpenWriter
{
public:
    CHeldOpenWriter(const std::string& file, const std::string& theirs)
    {
        int go[2];
        int done[2];
        if (pipe(go) != 0 || pipe(done) != 0)
            return;
        m_child = fork();
        if (m_child == 0) {
            close(go[1]);
            close(done[0]);
            if (setgid(testenv::kOtherGroup) != 0 || setuid(testenv::kOtherUser) != 0)
                _exit(1);
            const int fd = open(file.c_str(), O_WRONLY);
            char byte = fd >= 0 ? 'o' : 'f';
            while (write(done[1], &byte, 1) == 1 && read(go[0], &byte, 1) == 1) {
                byte = ftruncate(fd, 0) == 0 && pwrite(fd, theirs.data(), theirs.size(), 0) > 0
                    ? 'w'
                    : 'f';
            }
            _exit(0);
        }
        close(go[0]);
        close(done[1]);
        m_go = go[1];
        m_done = done[0];
        char opened = 0;
        m_opened = m_child > 0 && read(m_done, &opened, 1) == 1 && opened == 'o';
    }
    ~CHeldOpenWriter()
    {
        close(m_go);
        close(m_done);
        if (m_child > 0)
            waitpid(m_child, nullptr, 0);
    }
    CHeldOpenWriter(const CHeldOpenWriter&) = delete;
    CHeldOpenWriter& operator=(const CHeldOpenWriter&) = delete;

    bool Opened() const { return m_opened; }
    // They write their settings through the descriptor they hold.
    bool Write()
    {
        char byte = 'g';
        return write(m_go, &byte, 1) == 1 && read(m_done, &byte, 1) == 1 && byte == 'w';
    }

private:
    pid_t m_child = -1;
    int m_go = -1;
    int m_done = -1;
    bool m_opened = false;
};

// Another user opened the user's file while it and its folder were open to
// them; the user closed the folder by hand since. What they write through
// the descriptor they hold is never read, before a start or after it.
TEST(KeptSettingsTest, AFileAnotherUserHoldsOpenIsNeverReadOnceTheFolderIsClosed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    CScopedConfigHome home;
    const Place place(Kind::Registry);
    ASSERT_EQ(mkdir(place.folder.c_str(), 0777), 0);
    ASSERT_NO_FATAL_FAILURE(OpenToOthers(place));
    CHeldOpenWriter theirs(place.file, kTheirRegistry);
    ASSERT_TRUE(theirs.Opened());
    ASSERT_EQ(chmod(place.folder.c_str(), 0700), 0);
    CSettingsNotices notices;

    EXPECT_TRUE(theirs.Write());
    EXPECT_NE(Read(Kind::Registry, place.fileName, place.key), kTheirs);
    ASSERT_TRUE(Write(Kind::Registry, place.fileName, "Mark", "mine"));
    EXPECT_TRUE(theirs.Write());
    EXPECT_NE(Read(Kind::Registry, place.fileName, place.key), kTheirs);
    EXPECT_EQ(Read(Kind::Registry, place.fileName, "Mark"), "mine");
    EXPECT_EQ(testenv::ReadFileBytes(place.file + ".refused"), kTheirRegistry);
    EXPECT_EQ(notices.texts.size(), 1u);
}

// The user's own file that others could write, which another user opened
// while its folder was open to them, was kept aside at a start; the user
// takes it back as the notice says. What the other user writes through the
// descriptor they still hold is never read after that.
TEST(KeptSettingsTest, AKeptCopyTakenBackAsToldIsNoLongerAnotherUsersToWrite)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    for (const Kind kind : {Kind::Registry, Kind::PluginIni}) {
        SCOPED_TRACE(kind == Kind::PluginIni ? "a plug-in's INI" : "a registry");
        CScopedConfigHome home;
        const Place place(kind);
        ASSERT_NO_FATAL_FAILURE(OpenToOthers(place));
        CHeldOpenWriter theirs(place.file, kind == Kind::Registry ? kTheirRegistry : kTheirIni);
        ASSERT_TRUE(theirs.Opened());
        if (kind == Kind::PluginIni) {
            ASSERT_EQ(chmod(place.folder.c_str(), 0755), 0);
        }
        CSettingsNotices notices;

        EXPECT_EQ(Read(kind, place.fileName, place.key), "<missing>");
        ASSERT_EQ(notices.texts.size(), 1u);
        const std::string kept = place.file + ".refused";
        ASSERT_TRUE(testenv::TakeBackAsTold(notices.texts[0], kept, place.file))
            << notices.texts[0].GetString();
        EXPECT_EQ(Read(kind, place.fileName, place.key), place.value);

        EXPECT_TRUE(theirs.Write());
        EXPECT_EQ(Read(kind, place.fileName, place.key), place.value);
        EXPECT_EQ(notices.texts.size(), 1u);
    }
}

// The user let another user write a settings file, or the plug-in's
// folder, through an access list (its mode then shows only the list's mask
// in the group bits, and the group is the user's own). What the other user
// writes is never read: the file is kept aside as it was, and nothing in
// such a folder is read.
TEST(KeptSettingsTest, WhatAnAccessListLetsAnotherUserWriteIsNeverRead)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    const struct
    {
        const char* name;
        Kind kind;
        // The list is on the folder rather than the file.
        bool onFolder;
    } cases[] = {
        {"a registry", Kind::Registry, false},
        {"a plug-in's INI", Kind::PluginIni, false},
        {"a plug-in's folder", Kind::PluginIni, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScopedConfigHome home;
        const Place place(c.kind);
        testenv::LetOtherUserReach(place.folder);
        mkdir(place.folder.c_str(), 0700);
        ASSERT_EQ(chmod(place.folder.c_str(), 0755), 0);
        testenv::WriteFileBytes(place.file, place.original);
        ASSERT_EQ(chmod(place.file.c_str(), 0600), 0);
        const std::string target = c.onFolder ? place.folder : place.file;
        if (!LetOtherUserThrough(target, c.onFolder ? 7 : 6))
            GTEST_SKIP() << "the file system keeps no access lists";
        const std::string theirs = c.kind == Kind::Registry ? kTheirRegistry : kTheirIni;
        ASSERT_TRUE(testenv::AsOtherUser([&] {
            // Through the folder they replace the file; through the file
            // they write it.
            const std::string written = c.onFolder ? place.folder + "/theirs" : place.file;
            const int fd = open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            return fd >= 0 && write(fd, theirs.data(), theirs.size()) == ssize_t(theirs.size())
                && close(fd) == 0
                && (!c.onFolder || rename(written.c_str(), place.file.c_str()) == 0);
        }));
        if (c.onFolder) {
            // A file of theirs is refused by its owner alone: one of the
            // user's own, which the folder lets them put there, is not.
            ASSERT_EQ(lchown(place.file.c_str(), geteuid(), getegid()), 0);
        }
        CSettingsNotices notices;

        EXPECT_NE(Read(c.kind, place.fileName, place.key), kTheirs);
        EXPECT_NE(Read(c.kind, place.fileName, place.key), kTheirs);
        if (!c.onFolder) {
            EXPECT_EQ(testenv::ReadFileBytes(place.file + ".refused"), theirs);
        }
        EXPECT_FALSE(notices.texts.empty());
    }
}
