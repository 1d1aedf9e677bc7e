// The user's settings folder against what someone else could have done to
// it: a lock held on it, a link in its place, something other than a file
// under the registry's name; and a link of the user's own that leads the
// registry into a folder of dotfiles. Cases that need another owner run as
// root.
#include "platform/errors/WinError.h"
#include "platform/settings/RegistryStore.h"
#include "platform/settings/WinReg.h"
#include "platform/text/CodePage.h"
#include "support/LockHolder.h"
#include "support/ScopedConfigHome.h"
#include "support/SettingsChecks.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

using testenv::CSettingsNotices;
using testenv::RegistryText;

namespace {

const char kOptions[] = "Software\\Dorvane\\Quibel Korvelle\\Options";
const char kTwoValues[] = "[Software\\Dorvane\\Quibel Korvelle\\Options]\n"
                          "\"A\"=\"1\"\n"
                          "\"B\"=\"2\"\n";
constexpr uid_t kNobody = 65534;

mode_t ModeOf(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

// The value's text, or "<missing>".
std::string Value(const char* name)
{
    RegistryValue value;
    return CRegistryStore::QueryValue(kOptions, name, value) == ERROR_SUCCESS ? value.data
                                                                              : "<missing>";
}

// The user's registry, holding two values, in a new folder of the user's
// dotfiles: its path.
std::string MakeDotfileRegistry()
{
    const std::string target = testenv::MakeTempFolder("dotfiles") + "/registry";
    testenv::WriteFileBytes(target, kTwoValues);
    EXPECT_EQ(chmod(target.c_str(), 0600), 0);
    return target;
}

// Far longer than a write takes on a loaded machine; a write that waits on
// the other process's lock would wait until it is released.
constexpr auto kPatience = std::chrono::seconds(20);

} // namespace

// Someone opened the settings folder while it was open to everyone, or owns
// it, and holds a lock on it: a write of a setting never waits on them. The
// user's folder is closed to everyone else (it holds the password key);
// another user's folder is refused at once and named.
TEST(SettingsFolderTest, ALockSomeoneElseHoldsKeepsNoWriteWaiting)
{
    const bool root = geteuid() == 0;
    const struct
    {
        const char* name;
        bool needsRoot;
        // Returns the path that the other process locks.
        std::function<std::string(const std::string& folder)> prepare;
        LONG result;
        mode_t mode;
    } cases[] = {
        {"the user's folder, open to all", false,
            [](const std::string& folder) {
                EXPECT_EQ(chmod(folder.c_str(), 0777), 0);
                return folder;
            },
            ERROR_SUCCESS, 0700},
        {"a lock file left in it while it was open", false,
            [](const std::string& folder) {
                EXPECT_EQ(chmod(folder.c_str(), 0777), 0);
                testenv::WriteFileBytes(folder + "/.lock", "");
                EXPECT_EQ(chmod((folder + "/.lock").c_str(), 0666), 0);
                if (geteuid() == 0) {
                    EXPECT_EQ(chown((folder + "/.lock").c_str(), kNobody, kNobody), 0);
                }
                return folder + "/.lock";
            },
            ERROR_SUCCESS, 0700},
        {"another user's folder", true,
            [](const std::string& folder) {
                EXPECT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
                return folder;
            },
            ERROR_ACCESS_DENIED, 0755},
    };
    for (const auto& c : cases) {
        if (c.needsRoot && !root)
            continue;
        SCOPED_TRACE(c.name);
        CScopedConfigHome home;
        const std::string folder = CRegistryStore::GetFolderPath();
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        testenv::CLockHolder holder(c.prepare(folder));
        ASSERT_TRUE(holder.Holding());
        CSettingsNotices notices;

        std::future<LONG> write = std::async(std::launch::async, [] {
            return CRegistryStore::SetValue(kOptions, RegistryText("UserAgent", "mine"), TRUE);
        });
        const bool ended = write.wait_for(kPatience) == std::future_status::ready;
        holder.Release();
        EXPECT_TRUE(ended);
        EXPECT_EQ(write.get(), c.result);
        EXPECT_EQ(ModeOf(folder) & 07777, c.mode);
        EXPECT_EQ(Value("UserAgent"), c.result == ERROR_SUCCESS ? "mine" : "<missing>");
        EXPECT_EQ(notices.Naming(folder, "他のユーザー"), c.result == ERROR_SUCCESS ? 0u : 1u);
    }
}

// A link in the settings folder's place is followed only where no one else
// could have put it there: the user's own, in a folder only the user can
// write (a folder of dotfiles, say), which is then closed to others. In a
// folder that everyone can write (XDG_CONFIG_HOME under /tmp) it could be
// anyone's, and the folder it leads to is neither changed nor written.
TEST(SettingsFolderTest, ALinkInTheFoldersPlaceIsFollowedOnlyWhereNoOneElseCouldPutIt)
{
    const struct
    {
        const char* name;
        bool needsRoot;
        mode_t configHome;
        bool othersLink;
        bool followed;
    } cases[] = {
        {"the user's link in the user's folder", false, 0700, false, true},
        {"a link in a folder everyone can write", false, 01777, false, false},
        {"another user's link", true, 0700, true, false},
    };
    for (const auto& c : cases) {
        if (c.needsRoot && geteuid() != 0)
            continue;
        SCOPED_TRACE(c.name);
        CScopedConfigHome home;
        ASSERT_EQ(chmod(home.Folder().c_str(), c.configHome), 0);
        const std::string elsewhere = testenv::MakeTempFolder("elsewhere");
        ASSERT_EQ(chmod(elsewhere.c_str(), 0777), 0);
        const std::string folder = CRegistryStore::GetFolderPath();
        ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
        if (c.othersLink) {
            ASSERT_EQ(lchown(folder.c_str(), kNobody, kNobody), 0);
        }
        CSettingsNotices notices;

        const LONG result
            = CRegistryStore::SetValue(kOptions, RegistryText("UserAgent", "mine"), TRUE);
        EXPECT_EQ(result, c.followed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED);
        EXPECT_EQ(Value("UserAgent"), c.followed ? "mine" : "<missing>");
        EXPECT_EQ(std::filesystem::exists(elsewhere + "/registry"), c.followed);
        EXPECT_EQ(ModeOf(elsewhere) & 07777, c.followed ? 0700u : 0777u);
        EXPECT_EQ(notices.Naming(folder, "シンボリックリンク"), c.followed ? 0u : 1u);
        EXPECT_EQ(notices.texts.size(), c.followed ? 0u : 1u);
    }
}

// Under the registry's name stands something that is no file. Nothing is
// read from it and the user is told, naming it; a pipe or a socket gives
// way to the next write, but a folder is never deleted (it may be another
// user's), so the user is told that settings cannot be saved.
TEST(SettingsFolderTest, AnythingButAFileUnderTheRegistrysNameIsToldAndAFolderIsKept)
{
    const struct
    {
        const char* name;
        bool needsRoot;
        std::function<void(const std::string& file)> plant;
        bool folder;
    } cases[] = {
        {"a folder", false,
            [](const std::string& file) { ASSERT_EQ(mkdir(file.c_str(), 0700), 0); }, true},
        {"another user's folder", true,
            [](const std::string& file) {
                ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
                ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
            },
            true},
        {"a pipe", false, [](const std::string& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
            false},
        {"a socket", false,
            [](const std::string& file) {
                const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address {};
                address.sun_family = AF_UNIX;
                ASSERT_LT(file.size(), sizeof address.sun_path);
                std::strcpy(address.sun_path, file.c_str());
                ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
                close(fd);
            },
            false},
    };
    for (const auto& c : cases) {
        if (c.needsRoot && geteuid() != 0)
            continue;
        SCOPED_TRACE(c.name);
        CScopedConfigHome home;
        ASSERT_EQ(mkdir(CRegistryStore::GetFolderPath().c_str(), 0700), 0);
        const std::string file = CRegistryStore::GetFilePath();
        c.plant(file);
        CSettingsNotices notices;

        EXPECT_EQ(Value("UserAgent"), "<missing>");
        const LONG result
            = CRegistryStore::SetValue(kOptions, RegistryText("UserAgent", "mine"), TRUE);
        EXPECT_EQ(Value("UserAgent"), c.folder ? "<missing>" : "mine");
        if (c.folder) {
            EXPECT_EQ(result, ERROR_ACCESS_DENIED);
            EXPECT_TRUE(std::filesystem::is_directory(file));
            EXPECT_EQ(
                notices.Naming(file, "フォルダがあるため、設定を読み込めず、保存もできません"), 1u);
        } else {
            EXPECT_EQ(result, ERROR_SUCCESS);
            EXPECT_TRUE(S_ISREG(ModeOf(file)));
            EXPECT_EQ(notices.Naming(file, "通常のファイルではない"), 1u);
        }
        EXPECT_EQ(notices.texts.size(), 1u);
    }
}

// The user keeps the registry as a link into a folder of dotfiles, in a
// settings folder only the user can write: it is read through, the user is
// told once (as settings are read when the editor starts; they are written
// as it ends) that a write puts a file in the link's place, and a write
// does so with every setting, never writing through the link. A link whose
// file another user owns or can write, or lies in a folder others can
// write, a link of the user's on the way that stands in such a folder, or
// another user's link, is not read.
TEST(SettingsFolderTest, AUsersOwnLinkIsReadThroughAndAWriteReplacesItWithEverySetting)
{
    const struct
    {
        const char* name;
        bool needsRoot;
        std::function<void(const std::string& link, const std::string& target)> change;
        bool read;
    } cases[] = {
        {"the user's link to the user's file", false, {}, true},
        {"to a file others can write", false,
            [](const std::string&, const std::string& target) {
                ASSERT_EQ(chmod(target.c_str(), 0666), 0);
            },
            false},
        {"to another user's file", true,
            [](const std::string&, const std::string& target) {
                ASSERT_EQ(chown(target.c_str(), kNobody, kNobody), 0);
            },
            false},
        {"another user's link", true,
            [](const std::string& link, const std::string&) {
                ASSERT_EQ(lchown(link.c_str(), kNobody, kNobody), 0);
            },
            false},
        {"to a file in a folder others can write", false,
            [](const std::string&, const std::string& target) {
                ASSERT_EQ(chmod(target.substr(0, target.rfind('/')).c_str(), 0777), 0);
            },
            false},
        {"through a link of the user's in a folder others can write", false,
            [](const std::string& link, const std::string& target) {
                const std::string open = testenv::MakeTempFolder("open") + "/registry";
                ASSERT_EQ(chmod(open.substr(0, open.rfind('/')).c_str(), 0777), 0);
                ASSERT_EQ(symlink(target.c_str(), open.c_str()), 0);
                ASSERT_EQ(unlink(link.c_str()), 0);
                ASSERT_EQ(symlink(open.c_str(), link.c_str()), 0);
            },
            false},
    };
    for (const auto& c : cases) {
        if (c.needsRoot && geteuid() != 0)
            continue;
        SCOPED_TRACE(c.name);
        CScopedConfigHome home;
        ASSERT_EQ(mkdir(CRegistryStore::GetFolderPath().c_str(), 0700), 0);
        const std::string target = MakeDotfileRegistry();
        const std::string link = CRegistryStore::GetFilePath();
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        if (c.change)
            c.change(link, target);
        CSettingsNotices notices;

        EXPECT_EQ(Value("A"), c.read ? "1" : "<missing>");
        EXPECT_EQ(Value("B"), c.read ? "2" : "<missing>");
        EXPECT_EQ(notices.Naming(link, "シンボリックリンクです"), c.read ? 1u : 0u);
        EXPECT_EQ(notices.texts.size(), 1u);
        ASSERT_EQ(CRegistryStore::SetValue(kOptions, RegistryText("C", "3"), TRUE), ERROR_SUCCESS);
        ASSERT_EQ(CRegistryStore::SetValue(kOptions, RegistryText("D", "4"), TRUE), ERROR_SUCCESS);
        EXPECT_TRUE(S_ISREG(ModeOf(link)));
        EXPECT_EQ(testenv::ReadFileBytes(target), kTwoValues);
        EXPECT_EQ(Value("A"), c.read ? "1" : "<missing>");
        EXPECT_EQ(Value("C"), "3");
        EXPECT_EQ(Value("D"), "4");
        EXPECT_EQ(notices.texts.size(), 1u);
    }
}

// The user's own links lead to the registry through too many links, or
// round in a loop: it is refused as any file that is not read is, the user
// is told so and what a save will do, and a write puts a file of every
// setting in the link's place, the links it led through untouched. As many
// links as the system follows are read through.
TEST(SettingsFolderTest, LinksTooManyOrInALoopAreRefusedAndTold)
{
    const struct
    {
        const char* name;
        // Links after the registry's own; -1 for a loop.
        int further;
        bool read;
    } cases[] = {
        {"forty links in all", 39, true},
        {"forty-one links in all", 40, false},
        {"a loop", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScopedConfigHome home;
        ASSERT_EQ(mkdir(CRegistryStore::GetFolderPath().c_str(), 0700), 0);
        const std::string target = MakeDotfileRegistry();
        const std::string dotfiles = target.substr(0, target.rfind('/'));
        const std::string link = CRegistryStore::GetFilePath();
        if (c.further < 0) {
            ASSERT_EQ(symlink((dotfiles + "/a").c_str(), link.c_str()), 0);
            ASSERT_EQ(symlink((dotfiles + "/b").c_str(), (dotfiles + "/a").c_str()), 0);
            ASSERT_EQ(symlink((dotfiles + "/a").c_str(), (dotfiles + "/b").c_str()), 0);
        } else {
            std::string next = target;
            for (int i = 0; i < c.further; ++i) {
                const std::string step = dotfiles + "/link" + std::to_string(i);
                ASSERT_EQ(symlink(next.c_str(), step.c_str()), 0);
                next = step;
            }
            ASSERT_EQ(symlink(next.c_str(), link.c_str()), 0);
        }
        CSettingsNotices notices;

        EXPECT_EQ(Value("A"), c.read ? "1" : "<missing>");
        EXPECT_EQ(notices.Naming(link, c.read ? "シンボリックリンクです" : "ループ"), 1u);
        // Either way the user is told what the next save does to the link.
        EXPECT_EQ(notices.Naming(link, "通常のファイルに置き換えます"), 1u);
        EXPECT_EQ(notices.texts.size(), 1u);
        ASSERT_EQ(CRegistryStore::SetValue(kOptions, RegistryText("C", "3"), TRUE), ERROR_SUCCESS);
        EXPECT_TRUE(S_ISREG(ModeOf(link)));
        EXPECT_EQ(Value("C"), "3");
        EXPECT_EQ(Value("A"), c.read ? "1" : "<missing>");
        EXPECT_EQ(testenv::ReadFileBytes(target), kTwoValues);
        EXPECT_EQ(notices.texts.size(), 1u);
    }
}

// A group named after the user with no other member is still not the
// user's alone while it is another user's primary group: a registry that
// group can write, in a settings folder that group could enter, is not read
// (it is kept aside). The user database gets such a user in a copy of this
// test run in a mount namespace of its own, with a copy of /etc/passwd
// mounted over the real one.
TEST(SettingsFolderTest, AGroupThatIsAnotherUsersPrimaryGroupIsNotTheUsersOwn)
{
    const char kInside[] = "QUIBEL_TEST_PARTNER_IN_GROUP";
    if (!std::getenv(kInside)) {
        if (geteuid() != 0 || std::system("unshare -m --propagation private true") != 0)
            GTEST_SKIP() << "needs root and a mount namespace";
        const std::string passwd = testenv::MakeTempFolder("passwd") + "/passwd";
        testenv::WriteFileBytes(passwd,
            testenv::ReadFileBytes("/etc/passwd") + "partner:x:4242:" + std::to_string(getegid())
                + "::/nonexistent:/usr/sbin/nologin\n");
        char self[4096] = {};
        ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
        const std::string command
            = "unshare -m --propagation private sh -c 'mount --bind \"$0\" /etc/passwd && exec "
              "\"$1\" --gtest_filter=SettingsFolderTest."
              "AGroupThatIsAnotherUsersPrimaryGroupIsNotTheUsersOwn' "
            + passwd + " " + self;
        setenv(kInside, "1", 1);
        const int status = std::system(command.c_str());
        unsetenv(kInside);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        return;
    }
    CScopedConfigHome home;
    const std::string folder = CRegistryStore::GetFolderPath();
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chown(folder.c_str(), geteuid(), getegid()), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0750), 0);
    const std::string file = CRegistryStore::GetFilePath();
    testenv::WriteFileBytes(file, kTwoValues);
    ASSERT_EQ(chown(file.c_str(), geteuid(), getegid()), 0);
    ASSERT_EQ(chmod(file.c_str(), 0660), 0);
    CSettingsNotices notices;
    EXPECT_EQ(Value("A"), "<missing>");
    EXPECT_EQ(notices.Naming(file, "他のユーザー"), 1u);
    EXPECT_EQ(testenv::ReadFileBytes(file + ".refused"), kTwoValues);
}

// In a folder of settings folders that others can write, someone put a file
// or a pipe where the user's settings folder goes: nothing is read from it
// or written to it, nothing waits on the pipe, and the user is told once,
// as for a folder or a link someone else put there.
TEST(SettingsFolderTest, AFileOrPipeInTheFoldersPlaceIsRefusedAndTold)
{
    const struct
    {
        const char* name;
        std::function<void(const std::string& folder)> plant;
    } cases[] = {
        {"a file", [](const std::string& folder) { testenv::WriteFileBytes(folder, kTwoValues); }},
        {"a pipe", [](const std::string& folder) { ASSERT_EQ(mkfifo(folder.c_str(), 0666), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScopedConfigHome home;
        ASSERT_EQ(chmod(home.Folder().c_str(), 01777), 0);
        const std::string folder = CRegistryStore::GetFolderPath();
        c.plant(folder);
        if (geteuid() == 0) {
            ASSERT_EQ(lchown(folder.c_str(), kNobody, kNobody), 0);
        }
        const mode_t planted = ModeOf(folder);
        CSettingsNotices notices;

        std::future<std::pair<std::string, LONG>> start = std::async(std::launch::async, [] {
            const std::string read = Value("A");
            return std::make_pair(
                read, CRegistryStore::SetValue(kOptions, RegistryText("UserAgent", "mine"), TRUE));
        });
        ASSERT_EQ(start.wait_for(kPatience), std::future_status::ready);
        const auto [read, written] = start.get();
        EXPECT_EQ(read, "<missing>");
        EXPECT_NE(written, ERROR_SUCCESS);
        EXPECT_EQ(Value("UserAgent"), "<missing>");
        EXPECT_EQ(ModeOf(folder), planted);
        if (S_ISREG(planted)) {
            EXPECT_EQ(testenv::ReadFileBytes(folder), kTwoValues);
        }
        EXPECT_EQ(notices.Naming(folder, "フォルダではない"), 1u);
        EXPECT_EQ(notices.texts.size(), 1u);
    }
}
