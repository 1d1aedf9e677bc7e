// The user's settings folder on a file system that keeps no Unix modes, as
// a desktop mounts a memory stick (FAT, exFAT; here through FUSE): every
// file and folder there shows the owner and mode the mount was given, and
// no chmod changes them, so the folder can never be closed to others by its
// mode. On a mount of the user's own the settings are read and written all
// the same. Needs root, FUSE and the file systems' tools; skipped without.
#include "platform/errors/WinError.h"
#include "platform/settings/PrivateProfile.h"
#include "platform/settings/RegistryStore.h"
#include "platform/settings/WinReg.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char kOptions[] = "Software\\Dorvane\\Quibel Korvelle\\Options";

bool Run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

// A file system image mounted for the test's user, and XDG_CONFIG_HOME
// pointed at it, while this lives.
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
        if (mkdir(m_folder.c_str(), 0700) != 0)
            return;
        if (!Run("truncate -s 16M " + Quoted(image)) || !Run(make + " " + Quoted(image)))
            return;
        std::string device = image;
        if (loop) {
            char buffer[256] = {};
            FILE* found
                = popen(("losetup -f --show " + Quoted(image) + " 2>/dev/null").c_str(), "r");
            if (!found)
                return;
            const bool named = fgets(buffer, sizeof buffer, found) != nullptr;
            pclose(found);
            if (!named)
                return;
            m_loop = buffer;
            m_loop.erase(m_loop.find_last_not_of("\n") + 1);
            device = m_loop;
        }
        m_mounted = Run(mount + " " + Quoted(device) + " " + Quoted(m_folder));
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

private:
    std::string m_folder;
    std::string m_loop;
    std::string m_previous;
    bool m_mounted = false;
};

RegistryValue Text(const char* name, const char* text)
{
    RegistryValue value;
    value.name = name;
    value.type = REG_SZ;
    value.data = text;
    return value;
}

} // namespace

TEST(ModelessMountTest, SettingsOnAMountOfTheUsersOwnWithoutModesAreReadAndWritten)
{
    if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0)
        GTEST_SKIP() << "needs root and FUSE";
    const std::string user
        = "uid=" + std::to_string(geteuid()) + ",gid=" + std::to_string(getegid());
    const struct
    {
        const char* name;
        std::string make;
        std::string mount;
        bool loop;
    } cases[] = {
        // Folders and files 0777: anyone may write them, by their mode.
        {"exFAT", "mkfs.exfat", "mount.exfat-fuse -o " + user + ",umask=000", true},
        // Folders and files 0700, and every chmod fails.
        {"FAT", "mkfs.vfat", "fusefat -o rw+", false},
    };
    int ran = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CScopedMount mount(c.make, c.mount, c.loop);
        if (!mount.Mounted())
            continue;
        ++ran;
        std::vector<CString> notices;
        RegistryNoticeHook previous
            = SetRegistryNoticeHook([&](const CString& text) { notices.push_back(text); });

        ASSERT_EQ(CRegistryStore::SetValue(kOptions, Text("ProxyAddress", "proxy.example"), TRUE),
            ERROR_SUCCESS);
        ASSERT_EQ(
            CRegistryStore::SetValue(kOptions, Text("UserAgent", "mine"), TRUE), ERROR_SUCCESS);
        RegistryValue value;
        ASSERT_EQ(CRegistryStore::QueryValue(kOptions, "ProxyAddress", value), ERROR_SUCCESS);
        EXPECT_EQ(value.data, "proxy.example");
        EXPECT_TRUE(WritePrivateProfileStringA("Options", "ANTENNATITLE", "title", "Quibel.ini"));
        char buffer[64] = {};
        GetSettingsIniString("Options", "ANTENNATITLE", "", buffer, sizeof buffer, "Quibel.ini");
        EXPECT_STREQ(buffer, "title");
        SetRegistryNoticeHook(previous);
        EXPECT_TRUE(notices.empty()) << (notices.empty() ? "" : notices[0].GetString());
    }
    if (ran == 0)
        GTEST_SKIP() << "no file system without modes could be mounted";
}
