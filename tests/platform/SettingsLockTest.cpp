// The settings lock between processes of the user's own: one process holds
// it at a time, also while a lock file of the wrong kind is being replaced.
#include "platform/errors/WinError.h"
#include "platform/settings/RegistryStore.h"
#include "platform/settings/WinReg.h"
#include "support/ScopedConfigHome.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Set in the counting processes: each exchange of two names then comes a
// moment later and is seen through a moment later, as on a loaded machine,
// so that the steps of several processes replacing a lock interleave in
// every order.
bool g_slowExchanges = false;

} // namespace

// The program's libraries call this one rather than the C library's.
extern "C" int renameat2(
    int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    static unsigned int seed = static_cast<unsigned int>(getpid());
    const bool slow = g_slowExchanges && (flags & RENAME_EXCHANGE);
    if (slow)
        usleep(static_cast<useconds_t>(rand_r(&seed) % 2000));
    const long result = syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags);
    if (slow) {
        const int error = errno;
        usleep(static_cast<useconds_t>(rand_r(&seed) % 2000));
        errno = error;
    }
    return static_cast<int>(result);
}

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

// Processes of the user's own, each of which adds 1 each time they are let
// go together, and says whether it could.
class CAdders
{
public:
    explicit CAdders(int count)
    {
        if (pipe(m_go) != 0 || pipe(m_done) != 0)
            return;
        for (int i = 0; i < count; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                g_slowExchanges = true;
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
            if (child > 0)
                m_children.push_back(child);
        }
        close(m_go[0]);
        close(m_done[1]);
    }
    ~CAdders()
    {
        close(m_go[1]);
        close(m_done[0]);
        for (const pid_t child : m_children)
            waitpid(child, nullptr, 0);
    }
    CAdders(const CAdders&) = delete;
    CAdders& operator=(const CAdders&) = delete;

    std::size_t Count() const { return m_children.size(); }
    // Lets every one of them go at once (one write wakes all), and returns
    // how many could not add.
    int AddAtOnce() const
    {
        const std::string go(m_children.size(), 'g');
        EXPECT_EQ(write(m_go[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
        int failed = 0;
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            char byte = 0;
            failed += read(m_done[0], &byte, 1) != 1 || byte != 'y';
        }
        return failed;
    }

private:
    std::vector<pid_t> m_children;
    int m_go[2] = {-1, -1};
    int m_done[2] = {-1, -1};
};

// Lets `processes` processes add 1 at once beside a lock file that is not
// the user's alone (made 0644 by an older start, say), `trials` times;
// counts the trials that lost an addition, and the additions that failed.
void CountBesideAWrongLockFile(int processes, int trials, int& lost, int& failed)
{
    lost = 0;
    failed = 0;
    CScopedConfigHome home;
    const std::string folder = CRegistryStore::GetFolderPath();
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string lock = folder + "/.lock";
    const CAdders adders(processes);
    ASSERT_EQ(adders.Count(), static_cast<std::size_t>(processes));
    for (int trial = 0; trial < trials; ++trial) {
        unlink(CRegistryStore::GetFilePath().c_str());
        unlink(lock.c_str());
        testenv::WriteFileBytes(lock, "");
        ASSERT_EQ(chmod(lock.c_str(), 0644), 0);
        failed += adders.AddAtOnce();
        RegistryValue count;
        ASSERT_EQ(CRegistryStore::QueryValue(kOptions, "Count", count), ERROR_SUCCESS);
        lost += count.data != std::to_string(processes);
    }
}

} // namespace

// A lock file that is not the user's alone is replaced; two processes that
// find it at once still take turns: each adds 1 to a count under the lock,
// and no addition is lost.
TEST(SettingsLockTest, TwoProcessesReplacingAWrongLockFileAtOnceNeverBothHoldIt)
{
    constexpr int kTrials = 200;
    int lost = 0;
    int failed = 0;
    CountBesideAWrongLockFile(2, kTrials, lost, failed);
    EXPECT_EQ(lost, 0) << "of " << kTrials << " trials";
    EXPECT_EQ(failed, 0);
}

// More than two at once: the ones whose replacement came too late must not
// undo another's, as editors started together from a session do.
TEST(SettingsLockTest, SeveralProcessesReplacingAWrongLockFileAtOnceTakeTurns)
{
    constexpr int kTrials = 100;
    int lost = 0;
    int failed = 0;
    CountBesideAWrongLockFile(4, kTrials, lost, failed);
    EXPECT_EQ(lost, 0) << "of " << kTrials << " trials";
    EXPECT_EQ(failed, 0);
}
