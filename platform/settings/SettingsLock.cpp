#include "platform/settings/SettingsLock.h"

#include "platform/files/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

const char kLockName[] = ".lock";
// How long a settings write waits for the lock. The user's own processes
// hold it for a moment; someone else who can open the lock file could hold
// it for good, and the editor writes its settings as it ends.
constexpr auto kPatience = std::chrono::seconds(5);

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A lock file that only the user can have opened: the user's own, which no
// one else can open, by the mode it shows.
bool IsUsersLock(const struct stat& status)
{
    return S_ISREG(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & 077) == 0;
}

// The lock files that were not let go for a whole wait of this process's:
// until one of them is had again, a write tries it once and does not wait,
// so that the many writes of an ending editor give up together.
class CLongHeldLocks
{
public:
    bool Contains(const struct stat& status)
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_files.count({status.st_dev, status.st_ino}) != 0;
    }
    void Set(const struct stat& status, bool held)
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        if (held)
            m_files.insert({status.st_dev, status.st_ino});
        else
            m_files.erase({status.st_dev, status.st_ino});
    }

private:
    std::mutex m_mutex;
    std::set<std::pair<dev_t, ino_t>> m_files;
};

CLongHeldLocks& LongHeldLocks()
{
    // Never destroyed: a write may come while the process's objects go.
    static auto* locks = new CLongHeldLocks;
    return *locks;
}

// Takes the lock on `fd` before the deadline; ETIMEDOUT when it is still
// held then.
bool LockBefore(int fd, Clock::time_point deadline)
{
    struct stat status;
    if (fstat(fd, &status) != 0)
        return false;
    const bool once = LongHeldLocks().Contains(status);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (once)
                LongHeldLocks().Set(status, false);
            return true;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return false;
        const Clock::time_point now = Clock::now();
        if (once || now >= deadline) {
            LongHeldLocks().Set(status, true);
            errno = ETIMEDOUT;
            return false;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

// Locks `fd` before the deadline, then makes sure that it is still the file
// under the lock's name: one whose name went to a new file while this
// waited excludes no one. False (the descriptor closed) when it is not
// (EAGAIN), or when it could not be locked.
bool LockNamedFile(int folder, int fd, Clock::time_point deadline)
{
    if (!LockBefore(fd, deadline)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    struct stat locked;
    struct stat named;
    if (fstat(fd, &locked) == 0 && fstatat(folder, kLockName, &named, AT_SYMLINK_NOFOLLOW) == 0
        && SameFile(locked, named))
        return true;
    ::close(fd);
    errno = EAGAIN;
    return false;
}

// Puts a new lock file, made and locked under a temporary name, in the
// place of `bad` (open as a path only, so that its number cannot go to
// another file), in one exchange: the name never stands for a lock that
// someone could take before this process has it. When what the exchange
// took out is not `bad`, another process replaced it first and may hold
// the lock it put there: this one waits until that is let go, so the lock
// goes from each holder to the next. Exchanging it back instead could take
// out the lock of a third process replacing it at the same moment, and
// leave that one holding a file no longer under the name. The locked
// descriptor, or -1: ENOTSUP where a new file would be no better, as it
// would show a mode that lets others open it too (a file system that keeps
// no modes), and EINVAL where names cannot be exchanged.
int ReplaceLockFile(int folder, int bad, Clock::time_point deadline)
{
    struct stat badStatus;
    if (fstat(bad, &badStatus) != 0)
        return -1;
    std::string temporary;
    const int fd = CreateTemporaryIn(folder, std::string(kLockName) + ".", temporary);
    if (fd < 0)
        return -1;
    int error = 0;
    struct stat out;
    if (fstat(fd, &out) != 0)
        error = errno;
    else if (!IsUsersLock(out))
        error = ENOTSUP;
    else if (flock(fd, LOCK_EX | LOCK_NB) != 0
        || renameat2(folder, temporary.c_str(), folder, kLockName, RENAME_EXCHANGE) != 0)
        error = errno;
    if (error != 0) {
        unlinkat(folder, temporary.c_str(), 0);
        ::close(fd);
        errno = error;
        return -1;
    }
    // Not blocking: what was taken out may be a pipe.
    const int taken
        = openat(folder, temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (taken >= 0 && fstat(taken, &out) == 0 && !SameFile(out, badStatus) && IsUsersLock(out)
        && !LockBefore(taken, deadline))
        error = errno;
    if (taken >= 0)
        ::close(taken);
    unlinkat(folder, temporary.c_str(), 0);
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// The lock file in the held folder, locked before the deadline. One that
// is not the user's alone (IsUsersLock) was there before the folder was
// closed, and someone else may hold it for good: it is replaced by a new
// one, whoever holds it. Where it cannot be (ReplaceLockFile), the file
// under the name is locked as it is, and someone else may hold it: the
// deadline keeps that from holding a write for good. A folder under the
// name stays and fails the lock. Every process locks the file the name
// stands for, and a file is taken out from under the name only in
// ReplaceLockFile, so two holders of the lock never hold two files.
int OpenLockFile(const CSettingsFolder& held, Clock::time_point deadline)
{
    const int folder = held.GetDescriptor();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Not blocking: a pipe under the name would hold the open.
        int fd = openat(
            folder, kLockName, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat status;
        if (fd >= 0 && fstat(fd, &status) != 0) {
            ::close(fd);
            fd = -1;
        } else if (fd >= 0 && IsUsersLock(status)) {
            if (LockNamedFile(folder, fd, deadline))
                return fd;
            if (errno != EAGAIN)
                return -1;
            continue;
        } else if (fd < 0 && errno != ELOOP && errno != ENXIO && errno != EACCES) {
            return -1;
        }
        // A bad lock: a file of the wrong kind or mode, a link, a socket, or
        // another user's file that this user cannot even open.
        const int bad = openat(folder, kLockName, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat badStatus;
        // What the name stands for now is judged again: another process
        // may have put a good lock there since.
        if (bad < 0 || fstat(bad, &badStatus) != 0 || IsUsersLock(badStatus)) {
            const int error = errno;
            if (bad >= 0)
                ::close(bad);
            if (fd >= 0)
                ::close(fd);
            if (bad < 0 && error != ENOENT)
                return -1;
            continue;
        }
        const bool folderThere = S_ISDIR(badStatus.st_mode);
        const int locked = folderThere ? -1 : ReplaceLockFile(folder, bad, deadline);
        const int error = folderThere ? EISDIR : errno;
        ::close(bad);
        const bool openedBad = fd >= 0 && SameFile(status, badStatus);
        if (locked >= 0 || error == EAGAIN || !openedBad || (error != ENOTSUP && error != EINVAL)) {
            if (fd >= 0)
                ::close(fd);
            if (locked >= 0)
                return locked;
            if (error == EAGAIN)
                continue;
            errno = error;
            return -1;
        }
        if (LockNamedFile(folder, fd, deadline))
            return fd;
        if (errno != EAGAIN)
            return -1;
    }
    errno = EAGAIN;
    return -1;
}

} // namespace

CSettingsLock::CSettingsLock()
{
    if ((m_errno = TakeUsersSettingsFolder(MissingFolder::Make, m_folder)) != 0)
        return;
    m_fd = OpenLockFile(*m_folder, Clock::now() + kPatience);
    if (m_fd >= 0)
        return;
    m_errno = errno;
    if (m_errno == ETIMEDOUT)
        NoticeSettingsOnce(m_folder->GetPath() + "/" + kLockName,
            "設定のロック %s が数秒待っても空かないため、設定を保存できませんでした。ほかの"
            "プロセスがロックを持ち続けています。設定フォルダがモードを保てないファイルシステム"
            "（FAT や exFAT など）にあるときは、他のユーザーが持っているのかもしれません。");
}

CSettingsLock::~CSettingsLock()
{
    if (m_fd >= 0) {
        flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
}
