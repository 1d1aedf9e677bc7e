// The settings lock between processes of the user's own: one process holds
// it at a time, also while a lock file of the wrong kind is being replaced
// or the lock file is replaced while a process waits for it; and no write
// waits more than a few seconds for a lock that someone keeps.
#include "platform/errors/WinError.h"
#include "platform/settings/RegistryStore.h"
#include "platform/settings/WinReg.h"
#include "platform/text/CodePage.h"
#include "support/LockHolder.h"
#include "support/ScopedConfigHome.h"
#include "support/SettingsChecks.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

using testenv::RegistryText;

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

namespace {

// A lock file of the user's alone, in a new settings folder.
std::string MakeLockFile()
{
    const std::string folder = CRegistryStore::GetFolderPath();
    EXPECT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string lock = folder + "/.lock";
    testenv::WriteFileBytes(lock, "");
    EXPECT_EQ(chmod(lock.c_str(), 0600), 0);
    return lock;
}

// Whether this process has the file open (device and inode of `file`).
bool HaveOpen(const struct stat& file)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        struct stat status;
        if (stat(entry.path().c_str(), &status) == 0 && status.st_dev == file.st_dev
            && status.st_ino == file.st_ino)
            return true;
    }
    return false;
}

// Far longer than a write takes on a loaded machine.
constexpr auto kPatience = std::chrono::seconds(20);

} // namespace

// A write waits for the lock while its file is replaced under the name,
// and the new one is held: the old file's lock, once let go, is no lock
// at all, and the write must wait for the holder of the new one.
TEST(SettingsLockTest, AWaitingWriteTakesOnlyTheLockStillUnderTheName)
{
    CScopedConfigHome home;
    const std::string lock = MakeLockFile();
    struct stat first;
    ASSERT_EQ(stat(lock.c_str(), &first), 0);
    testenv::CLockHolder holdsFirst(lock);
    ASSERT_TRUE(holdsFirst.Holding());

    std::future<LONG> write = std::async(std::launch::async,
        [] { return CRegistryStore::SetValue(kOptions, RegistryText("UserAgent", "mine"), TRUE); });
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!HaveOpen(first) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(HaveOpen(first));
    const std::string next = lock + ".next";
    testenv::WriteFileBytes(next, "");
    ASSERT_EQ(chmod(next.c_str(), 0600), 0);
    testenv::CLockHolder holdsNext(next);
    ASSERT_TRUE(holdsNext.Holding());
    ASSERT_EQ(rename(next.c_str(), lock.c_str()), 0);
    holdsFirst.Release();

    EXPECT_NE(write.wait_for(std::chrono::seconds(1)), std::future_status::ready);
    holdsNext.Release();
    ASSERT_EQ(write.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(write.get(), ERROR_SUCCESS);
}

// A process keeps the lock and never lets go (stopped, or another user's
// where the lock file cannot be the user's alone): a write gives up after a
// few seconds, the user is told once, and the next write once it is let go
// is saved.
TEST(SettingsLockTest, ALockKeptForGoodHoldsAWriteOnlyAFewSeconds)
{
    CScopedConfigHome home;
    const std::string lock = MakeLockFile();
    testenv::CLockHolder holder(lock);
    ASSERT_TRUE(holder.Holding());
    std::vector<CString> notices;
    RegistryNoticeHook previous
        = SetRegistryNoticeHook([&](const CString& text) { notices.push_back(text); });

    std::future<LONG> write = std::async(std::launch::async,
        [] { return CRegistryStore::SetValue(kOptions, RegistryText("UserAgent", "mine"), TRUE); });
    const bool ended = write.wait_for(kPatience) == std::future_status::ready;
    const LONG result = ended ? write.get() : ERROR_SUCCESS;
    holder.Release();
    if (!ended)
        write.get();
    EXPECT_TRUE(ended);
    EXPECT_EQ(result, ERROR_TIMEOUT);
    EXPECT_EQ(CRegistryStore::SetValue(kOptions, RegistryText("UserAgent", "again"), TRUE),
        ERROR_SUCCESS);
    SetRegistryNoticeHook(previous);
    RegistryValue value;
    ASSERT_EQ(CRegistryStore::QueryValue(kOptions, "UserAgent", value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, "again");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].Find(FromFileSystemPath(lock)), -1) << notices[0].GetString();
}
