// The user's settings folder on a file system that keeps no Unix modes, as
// a data partition shared by the users of a machine is mounted (FAT, exFAT;
// here through FUSE, open to every user): every file and folder there shows
// the owner and mode the mount was given, no chmod changes them, and the
// settings are judged by what the mount shows, as everywhere. With
// umask=000 every user can write there: nothing another user writes is
// read, nothing is saved, and the user is told. With umask=022 only the
// user can write: the settings are read and saved, and another user, who
// can open the lock file there, never keeps a write waiting more than a few
// seconds; unless the kernel does not check the modes (a FUSE mount open to
// every user without default_permissions), where every user can write
// whatever the modes show. Needs root, FUSE and the file systems' tools
// (tools/install-deps.sh); a mount the kernel refuses is skipped, and said.
#include "platform/errors/WinError.h"
#include "platform/settings/PrivateProfile.h"
#include "platform/settings/RegistryStore.h"
#include "platform/settings/WinReg.h"
#include "platform/text/CodePage.h"
#include "support/LockHolder.h"
#include "support/OtherUser.h"
#include "support/SettingsChecks.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <iostream>
#include <string>
#include <vector>

using testenv::CSettingsNotices;
using testenv::RegistryText;

namespace {

const char kOptions[] = "Software\\Dorvane\\Quibel Korvelle\\Options";
const char kTheirRegistry[] = "[Software\\Dorvane\\Quibel Korvelle\\Options]\n"
                              "\"ProxyAddress\"=\"attacker:8080\"\n";

// Runs a command; its output when it fails, for the skip message.
bool Run(const std::string& command, std::string* failure = nullptr)
{
    FILE* output = popen((command + " 2>&1").c_str(), "r");
    if (!output)
        return false;
    std::string said;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, output))
        said += buffer;
    const bool ran = pclose(output) == 0;
    if (!ran && failure)
        *failure = command + ": " + said;
    return ran;
}

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

// A file system image mounted for the test's user, open to every user of
// the machine, and XDG_CONFIG_HOME pointed at it, while this lives.
class CScopedMount
{
public:
    // `make` makes the image file given to it; `mount` mounts the image (or
    // its loop device, with `loop`) on the folder given second.
    CScopedMount(const std::string& make, const std::string& mount, bool loop)
    {
        const std::string folder = testenv::MakeTempFolder("modeless");
        const std::string image = folder + "/image";
        m_folder = folder + "/mount";
        testenv::LetOtherUserReach(m_folder + "/x");
        if (mkdir(m_folder.c_str(), 0755) != 0
            || !Run("truncate -s 16M " + Quoted(image), &m_failure)
            || !Run(make + " " + Quoted(image), &m_failure))
            return;
        std::string device = image;
        if (loop) {
            FILE* found = popen(("losetup -f --show " + Quoted(image) + " 2>&1").c_str(), "r");
            char buffer[256] = {};
            const bool named = found && fgets(buffer, sizeof buffer, found) != nullptr;
            if (found && pclose(found) != 0) {
                m_failure = std::string("losetup: ") + buffer;
                return;
            }
            if (!named)
                return;
            m_loop = buffer;
            m_loop.erase(m_loop.find_last_not_of("\n") + 1);
            device = m_loop;
        }
        m_mounted = Run(mount + " " + Quoted(device) + " " + Quoted(m_folder), &m_failure);
        if (!m_mounted)
            return;
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        m_previous = previous ? previous : "";
        setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
    }
    ~CScopedMount()
    {
        if (m_mounted) {
            setenv("XDG_CONFIG_HOME", m_previous.c_str(), 1);
            Run("umount " + Quoted(m_folder));
        }
        if (!m_loop.empty())
            Run("losetup -d " + Quoted(m_loop));
    }
    CScopedMount(const CScopedMount&) = delete;
    CScopedMount& operator=(const CScopedMount&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Failure() const { return m_failure; }

private:
    std::string m_folder;
    std::string m_loop;
    std::string m_previous;
    std::string m_failure;
    bool m_mounted = false;
};

std::string Value(const char* name)
{
    RegistryValue value;
    return CRegistryStore::QueryValue(kOptions, name, value) == ERROR_SUCCESS ? value.data
                                                                              : "<missing>";
}

// Far longer than the few seconds a write may wait for the lock.
constexpr auto kPatience = std::chrono::seconds(20);

// Everyone can write the mount: another user writes the user's registry
// there, and none of it is read; nothing is saved either.
void OpenToEveryone()
{
    const std::string folder = CRegistryStore::GetFolderPath();
    const std::string file = CRegistryStore::GetFilePath();
    ASSERT_TRUE(testenv::AsOtherUser([&] {
        mkdir(folder.c_str(), 0700);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string theirs = kTheirRegistry;
        return fd >= 0 && write(fd, theirs.data(), theirs.size()) == ssize_t(theirs.size())
            && close(fd) == 0;
    }));
    struct stat status;
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    ASSERT_EQ(status.st_uid, geteuid()) << "the mount shows every file as the user's";
    CSettingsNotices notices;

    EXPECT_EQ(Value("ProxyAddress"), "<missing>");
    EXPECT_NE(
        CRegistryStore::SetValue(kOptions, RegistryText("UserAgent", "mine"), TRUE), ERROR_SUCCESS);
    EXPECT_FALSE(WritePrivateProfileStringA("Options", "ANTENNATITLE", "title", "Quibel.ini"));
    char buffer[64] = {};
    GetSettingsIniString(
        "Options", "ANTENNATITLE", "<missing>", buffer, sizeof buffer, "Quibel.ini");
    EXPECT_STREQ(buffer, "<missing>");
    EXPECT_EQ(testenv::ReadFileBytes(file), kTheirRegistry);
    EXPECT_EQ(notices.Naming(folder, "他のユーザーも書き込める"), 1u);
}

// Only the user can write the mount: the settings are read and saved, what
// another user tries to write is refused by the kernel, and a lock they
// hold on the lock file, which they can open, holds a write a few seconds.
void TheUsersAlone()
{
    ASSERT_EQ(
        CRegistryStore::SetValue(kOptions, RegistryText("ProxyAddress", "proxy.example"), TRUE),
        ERROR_SUCCESS);
    EXPECT_TRUE(WritePrivateProfileStringA("Options", "ANTENNATITLE", "title", "Quibel.ini"));
    EXPECT_EQ(Value("ProxyAddress"), "proxy.example");
    char buffer[64] = {};
    GetSettingsIniString("Options", "ANTENNATITLE", "", buffer, sizeof buffer, "Quibel.ini");
    EXPECT_STREQ(buffer, "title");
    const std::string file = CRegistryStore::GetFilePath();
    EXPECT_FALSE(testenv::AsOtherUser([&] { return open(file.c_str(), O_WRONLY) >= 0; }));

    const std::string lock = CRegistryStore::GetFolderPath() + "/.lock";
    testenv::CLockHolder holder(lock, testenv::kOtherUser);
    ASSERT_TRUE(holder.Holding()) << "another user opens the lock file where modes are not kept";
    CSettingsNotices notices;
    std::future<LONG> write = std::async(std::launch::async,
        [] { return CRegistryStore::SetValue(kOptions, RegistryText("UserAgent", "mine"), TRUE); });
    const bool ended = write.wait_for(kPatience) == std::future_status::ready;
    EXPECT_EQ(Value("ProxyAddress"), "proxy.example");
    holder.Release();
    EXPECT_TRUE(ended);
    EXPECT_EQ(write.get(), ended ? ERROR_TIMEOUT : ERROR_SUCCESS);
    EXPECT_EQ(notices.Naming(lock, "ロック"), 1u);
    EXPECT_EQ(
        CRegistryStore::SetValue(kOptions, RegistryText("UserAgent", "mine"), TRUE), ERROR_SUCCESS);
    EXPECT_EQ(Value("UserAgent"), "mine");
}

} // namespace

TEST(ModelessMountTest, SettingsOnAMountWithoutModesAreJudgedByTheModeItShows)
{
    if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0)
        GTEST_SKIP() << "needs root and FUSE";
    const std::string user = "uid=" + std::to_string(geteuid())
        + ",gid=" + std::to_string(getegid()) + ",allow_other,umask=";
    const struct
    {
        const char* name;
        std::string make;
        std::string mount;
        bool loop;
        bool everyone;
    } cases[] = {
        {"exFAT, umask=000", "mkfs.exfat", "mount.exfat-fuse -o " + user + "000", true, true},
        {"exFAT, umask=022", "mkfs.exfat", "mount.exfat-fuse -o " + user + "022", true, false},
        {"FAT, umask=000", "mkfs.vfat", "fusefat -o rw+,default_permissions," + user + "000", false,
            true},
        {"FAT, umask=022", "mkfs.vfat", "fusefat -o rw+,default_permissions," + user + "022", false,
            false},
        // Open to every user with no check of modes by the kernel, as
        // fusefat mounts unless told otherwise: every user can write there,
        // whatever the modes show.
        {"FAT, umask=022, modes not checked", "mkfs.vfat", "fusefat -o rw+," + user + "022", false,
            true},
    };
    std::string refused;
    int mounted = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CScopedMount mount(c.make, c.mount, c.loop);
        if (!mount.Mounted()) {
            refused += std::string(c.name) + ": " + mount.Failure() + "\n";
            continue;
        }
        ++mounted;
        if (c.everyone)
            OpenToEveryone();
        else
            TheUsersAlone();
    }
    if (mounted == 0)
        GTEST_SKIP() << "the kernel refused every mount:\n" << refused;
    if (!refused.empty())
        std::cerr << "not mounted, so not tested:\n" << refused;
}
