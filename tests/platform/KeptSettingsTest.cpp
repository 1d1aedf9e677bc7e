// The user's own settings file that another user could have written (made
// under a permissive umask long ago, say): never lost. Where no one else
// could enter its folder before this start it is the user's settings, read
// and closed to others; elsewhere it is not read, and it is kept aside,
// for the user alone, under a name the user is told, before a write puts a
// new file in its place.
#include "platform/errors/WinError.h"
#include "platform/settings/PrivateProfile.h"
#include "platform/settings/RegistryStore.h"
#include "platform/settings/WinReg.h"
#include "platform/text/CodePage.h"
#include "support/ScopedConfigHome.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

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

enum class Kind
{
    Registry,
    // A relative name, in the user's settings folder.
    SettingsIni,
    // A whole path, in a plug-in's folder.
    PluginIni,
};

mode_t ModeOf(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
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

} // namespace

TEST(KeptSettingsTest, TheUsersOwnFileOthersCouldWriteIsReadOrKeptNeverLost)
{
    const struct
    {
        const char* name;
        Kind kind;
        mode_t folderMode;
        mode_t fileMode;
        // A group that is not the user's own, given to the file.
        bool foreignGroup;
        bool kept;
    } cases[] = {
        {"a registry in a folder no one else could enter", Kind::Registry, 0700, 0666, false,
            false},
        {"a registry in a folder everyone could enter", Kind::Registry, 0777, 0666, false, true},
        {"a registry another group could write, in a folder others could enter", Kind::Registry,
            0755, 0664, true, true},
        {"a settings INI in a folder everyone could enter", Kind::SettingsIni, 0777, 0666, false,
            true},
        {"a plug-in's INI in a folder no one else could enter", Kind::PluginIni, 0700, 0666, false,
            false},
        {"a plug-in's INI in a folder others can enter", Kind::PluginIni, 0755, 0666, false, true},
    };
    for (const auto& c : cases) {
        if (c.foreignGroup && geteuid() != 0)
            continue;
        SCOPED_TRACE(c.name);
        CScopedConfigHome home;
        const bool plugin = c.kind == Kind::PluginIni;
        const std::string folder
            = plugin ? testenv::MakeTempFolder("plugin") : CRegistryStore::GetFolderPath();
        const char* name = c.kind == Kind::Registry ? "registry"
            : plugin                                ? "Tranvek.ini"
                                                    : "Quibel.ini";
        const std::string file = folder + "/" + name;
        const std::string fileName = plugin ? file : name;
        const std::string kept = file + ".refused";
        const std::string original = c.kind == Kind::Registry ? kRegistry : kIni;
        const char* key = c.kind == Kind::Registry ? "ProxyAddress" : "ANTENNATITLE";
        const std::string value = c.kind == Kind::Registry ? "proxy.example" : "my title";
        mkdir(folder.c_str(), 0700);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        testenv::WriteFileBytes(file, original);
        if (c.foreignGroup) {
            ASSERT_EQ(chown(file.c_str(), geteuid(), 65534), 0);
        }
        ASSERT_EQ(chmod(file.c_str(), c.fileMode), 0);
        std::vector<CString> notices;
        RegistryNoticeHook previous
            = SetRegistryNoticeHook([&](const CString& text) { notices.push_back(text); });

        // A start reads the settings; the settings are written as it ends.
        EXPECT_EQ(Read(c.kind, fileName, key), c.kept ? "<missing>" : value);
        EXPECT_EQ(Read(c.kind, fileName, key), c.kept ? "<missing>" : value);
        ASSERT_TRUE(Write(c.kind, fileName, "Added", "new"));
        SetRegistryNoticeHook(previous);

        EXPECT_EQ(Read(c.kind, fileName, "Added"), "new");
        EXPECT_EQ(ModeOf(file), 0600u);
        if (c.kept) {
            EXPECT_EQ(testenv::ReadFileBytes(kept), original);
            EXPECT_EQ(ModeOf(kept), 0600u);
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_NE(notices[0].Find(FromFileSystemPath(file) + " "), -1)
                << notices[0].GetString();
            EXPECT_NE(notices[0].Find(FromFileSystemPath(kept)), -1) << notices[0].GetString();
        } else {
            EXPECT_EQ(Read(c.kind, fileName, key), value);
            const std::string now = testenv::ReadFileBytes(file);
            for (const char* earlier : {"PorxyPort", "UserAgent", "EXPORTANTENNAFILE"}) {
                if (original.find(earlier) != std::string::npos) {
                    EXPECT_NE(now.find(earlier), std::string::npos) << earlier;
                }
            }
            EXPECT_FALSE(std::filesystem::exists(kept));
            EXPECT_TRUE(notices.empty());
        }
    }
}

// A file that cannot be moved aside (every name for a kept copy taken, say
// by another user while the folder was open to them) is not the user's
// settings either: it stays as it was, refused, and the user is told; it
// never passes for the user's own file once its folder is closed.
TEST(KeptSettingsTest, AFileThatCannotBeKeptAsideIsNeverReadAsTheUsers)
{
    for (const Kind kind : {Kind::Registry, Kind::PluginIni}) {
        const bool plugin = kind == Kind::PluginIni;
        SCOPED_TRACE(plugin ? "a plug-in's INI" : "a registry");
        CScopedConfigHome home;
        const std::string folder
            = plugin ? testenv::MakeTempFolder("plugin") : CRegistryStore::GetFolderPath();
        const std::string file = folder + (plugin ? "/Tranvek.ini" : "/registry");
        const std::string fileName = plugin ? file : "registry";
        const std::string original = plugin ? kIni : kRegistry;
        const char* key = plugin ? "ANTENNATITLE" : "ProxyAddress";
        mkdir(folder.c_str(), 0700);
        ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
        testenv::WriteFileBytes(file, original);
        ASSERT_EQ(chmod(file.c_str(), 0666), 0);
        for (int number = 1; number < 100; ++number) {
            const std::string taken
                = file + ".refused" + (number > 1 ? "." + std::to_string(number) : "");
            testenv::WriteFileBytes(taken, "theirs");
            if (geteuid() == 0) {
                ASSERT_EQ(lchown(taken.c_str(), 65534, 65534), 0);
            }
        }
        std::vector<CString> notices;
        RegistryNoticeHook previous
            = SetRegistryNoticeHook([&](const CString& text) { notices.push_back(text); });

        EXPECT_EQ(Read(kind, fileName, key), "<missing>");
        EXPECT_EQ(Read(kind, fileName, key), "<missing>");
        EXPECT_FALSE(Write(kind, fileName, "Added", "new"));
        EXPECT_EQ(Read(kind, fileName, key), "<missing>");
        SetRegistryNoticeHook(previous);

        EXPECT_EQ(testenv::ReadFileBytes(file), original);
        EXPECT_EQ(ModeOf(file), 0666u);
        EXPECT_EQ(testenv::ReadFileBytes(file + ".refused.99"), "theirs");
        ASSERT_FALSE(notices.empty());
        EXPECT_NE(notices[0].Find(FromFileSystemPath(file) + " "), -1) << notices[0].GetString();
        EXPECT_NE(notices[0].Find("残すことができなかった"), -1) << notices[0].GetString();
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
        // Where another user can reach the settings folder.
        for (std::string above = home.Folder(); above.size() > 1 && above != "/tmp";
             above = above.substr(0, above.rfind('/')))
            ASSERT_EQ(chmod(above.c_str(), 0755), 0);
        const std::string folder = CRegistryStore::GetFolderPath();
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
            if (setgid(65534) != 0 || setuid(65534) != 0)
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
