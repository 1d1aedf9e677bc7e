// The settings lock between processes of the user's own: one process holds
// it at a time, also while a lock file of the wrong kind is being replaced.
#include "platform/errors/WinError.h"
#include "platform/settings/RegistryStore.h"
#include "platform/settings/WinReg.h"
#include "support/ScopedConfigHome.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

const char kOptions[] = "Software\\Dorvane\\Quibel Korvelle\\Options";

// Adds 1 to the count in one locked step, as two editors ending at once
// each write their settings.
LONG AddOne()
{
    return CRegistryStore::Transact([](CRegistryTransaction& registry) -> LONG {
        RegistryValue count;
        const LONG found = registry.QueryValue(kOptions, "Count", count);
        RegistryValue next;
        next.name = "Count";
        next.type = REG_SZ;
        next.data = std::to_string(found == ERROR_SUCCESS ? std::atoi(count.data.c_str()) + 1 : 1);
        return registry.SetValue(kOptions, next, TRUE);
    });
}

// A process of the user's own that adds 1 each time it is told to, and
// says when it has.
class CAdder
{
public:
    CAdder()
    {
        if (pipe(m_go) != 0 || pipe(m_done) != 0)
            return;
        m_child = fork();
        if (m_child == 0) {
            close(m_go[1]);
            close(m_done[0]);
            char byte;
            while (read(m_go[0], &byte, 1) == 1) {
                byte = AddOne() == ERROR_SUCCESS ? 'y' : 'n';
                if (write(m_done[1], &byte, 1) != 1)
                    break;
            }
            _exit(0);
        }
        close(m_go[0]);
        close(m_done[1]);
    }
    ~CAdder()
    {
        close(m_go[1]);
        close(m_done[0]);
        if (m_child > 0)
            waitpid(m_child, nullptr, 0);
    }
    CAdder(const CAdder&) = delete;
    CAdder& operator=(const CAdder&) = delete;

    bool Started() const { return m_child > 0; }
    void Go() const { EXPECT_EQ(write(m_go[1], "g", 1), 1); }
    // Whether the addition succeeded.
    bool Done() const
    {
        char byte = 0;
        return read(m_done[0], &byte, 1) == 1 && byte == 'y';
    }

private:
    pid_t m_child = -1;
    int m_go[2] = {-1, -1};
    int m_done[2] = {-1, -1};
};

} // namespace

// A lock file that is not the user's alone (made 0644 by an older start,
// say) is replaced; two processes that find it at once still take turns:
// each adds 1 to a count under the lock, and no addition is lost.
TEST(SettingsLockTest, TwoProcessesReplacingAWrongLockFileAtOnceNeverBothHoldIt)
{
    constexpr int kTrials = 200;
    CScopedConfigHome home;
    const std::string folder = CRegistryStore::GetFolderPath();
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string lock = folder + "/.lock";
    const CAdder first;
    const CAdder second;
    ASSERT_TRUE(first.Started() && second.Started());
    int lost = 0;
    int failed = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        unlink(CRegistryStore::GetFilePath().c_str());
        unlink(lock.c_str());
        testenv::WriteFileBytes(lock, "");
        ASSERT_EQ(chmod(lock.c_str(), 0644), 0);
        first.Go();
        second.Go();
        failed += !first.Done();
        failed += !second.Done();
        RegistryValue count;
        ASSERT_EQ(CRegistryStore::QueryValue(kOptions, "Count", count), ERROR_SUCCESS);
        lost += count.data != "2";
    }
    EXPECT_EQ(lost, 0) << "of " << kTrials << " trials";
    EXPECT_EQ(failed, 0);
}
