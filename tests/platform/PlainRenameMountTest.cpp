// The user's settings folder on a file system that keeps Unix modes but
// renames only plainly, without the no-replace and exchange kinds (NFS, and
// FUSE file systems such as sshfs; here bindfs): a lock file of the wrong
// mode cannot be replaced there, so it is locked as it is (a write waits no
// more than a few seconds for it), and a refused registry is still kept
// aside. Needs root, FUSE and bindfs (tools/install-deps.sh); skipped
// without.
#include "platform/errors/WinError.h"
#include "platform/settings/RegistryStore.h"
#include "platform/settings/WinReg.h"
#include "support/SettingsChecks.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

using testenv::RegistryText;

namespace {

const char kOptions[] = "Software\\Dorvane\\Quibel Korvelle\\Options";

bool Run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A folder mounted through bindfs, and XDG_CONFIG_HOME pointed at it, while
// this lives.
class CScopedBindMount
{
public:
    CScopedBindMount()
    {
        const std::string source = testenv::MakeTempFolder("plain");
        m_folder = testenv::MakeTempFolder("mount");
        m_mounted = Run("bindfs '" + source + "' '" + m_folder + "'");
        if (!m_mounted)
            return;
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        m_previous = previous ? previous : "";
        setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
    }
    ~CScopedBindMount()
    {
        if (m_mounted) {
            setenv("XDG_CONFIG_HOME", m_previous.c_str(), 1);
            Run("fusermount -u '" + m_folder + "'");
        }
    }
    CScopedBindMount(const CScopedBindMount&) = delete;
    CScopedBindMount& operator=(const CScopedBindMount&) = delete;

    bool Mounted() const { return m_mounted; }

private:
    std::string m_folder;
    std::string m_previous;
    bool m_mounted = false;
};

std::string Value(const char* name)
{
    RegistryValue value;
    return CRegistryStore::QueryValue(kOptions, name, value) == ERROR_SUCCESS ? value.data
                                                                              : "<missing>";
}

} // namespace

TEST(PlainRenameMountTest, AWrongLockIsTakenAndARefusedRegistryKept)
{
    if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0)
        GTEST_SKIP() << "needs root and FUSE";
    {
        SCOPED_TRACE("a lock file of the wrong mode");
        const CScopedBindMount mount;
        if (!mount.Mounted())
            GTEST_SKIP() << "bindfs could not mount";
        const std::string folder = CRegistryStore::GetFolderPath();
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        testenv::WriteFileBytes(folder + "/.lock", "");
        ASSERT_EQ(chmod((folder + "/.lock").c_str(), 0644), 0);
        EXPECT_EQ(CRegistryStore::SetValue(kOptions, RegistryText("UserAgent", "mine"), TRUE),
            ERROR_SUCCESS);
        EXPECT_EQ(Value("UserAgent"), "mine");
    }
    {
        SCOPED_TRACE("the user's registry that others could write");
        const CScopedBindMount mount;
        ASSERT_TRUE(mount.Mounted());
        const std::string folder = CRegistryStore::GetFolderPath();
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        const std::string file = CRegistryStore::GetFilePath();
        const std::string mine = "[Software\\Dorvane\\Quibel Korvelle\\Options]\n"
                                 "\"ProxyAddress\"=\"proxy.example\"\n";
        testenv::WriteFileBytes(file, mine);
        ASSERT_EQ(chmod(file.c_str(), 0666), 0);
        std::vector<CString> notices;
        RegistryNoticeHook previous
            = SetRegistryNoticeHook([&](const CString& text) { notices.push_back(text); });
        EXPECT_EQ(Value("ProxyAddress"), "<missing>");
        SetRegistryNoticeHook(previous);
        EXPECT_EQ(testenv::ReadFileBytes(file + ".refused"), mine);
        EXPECT_EQ(notices.size(), 1u);
    }
}
