#include "platform/settings/SettingsLock.h"

#include "platform/files/AtomicFile.h"
#include "platform/settings/FolderModes.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kLockName[] = ".lock";

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A lock file that only the user can have opened: the user's own, which no
// one else can open. On a file system that keeps no modes, the user's own
// mount, every file shows the mode of the mount.
bool IsUsersLock(const struct stat& status, const CSettingsFolder& folder)
{
    return S_ISREG(status.st_mode) && status.st_uid == geteuid()
        && ((status.st_mode & 077) == 0 || !KeepsUnixModes(folder.GetDescriptor()));
}

// Blocks until the lock on `fd` is held, then makes sure that it is still
// the file under the lock's name: one whose name went to a new file while
// this waited excludes no one. False (the descriptor closed) when it is not.
bool LockNamedFile(int folder, int fd)
{
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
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
// descriptor, or -1.
int ReplaceLockFile(int folder, int bad, const CSettingsFolder& held)
{
    struct stat badStatus;
    if (fstat(bad, &badStatus) != 0)
        return -1;
    std::string temporary;
    const int fd = CreateTemporaryIn(folder, std::string(kLockName) + ".", temporary);
    if (fd < 0)
        return -1;
    struct stat out;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0
        || renameat2(folder, temporary.c_str(), folder, kLockName, RENAME_EXCHANGE) != 0) {
        const int error = errno;
        unlinkat(folder, temporary.c_str(), 0);
        ::close(fd);
        errno = error;
        return -1;
    }
    // Not blocking: what was taken out may be a pipe.
    const int taken
        = openat(folder, temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    int error = 0;
    if (taken >= 0 && fstat(taken, &out) == 0 && !SameFile(out, badStatus)
        && IsUsersLock(out, held)) {
        while (flock(taken, LOCK_EX) != 0) {
            if (errno != EINTR) {
                error = errno;
                break;
            }
        }
    }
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

// The lock file in the held folder, which only the user can enter, locked.
// One that is not the user's alone (IsUsersLock) was there before the
// folder was closed, and someone else may hold it for good: it is replaced
// by a new one, whoever holds it. A folder under the name stays and fails
// the lock. Every process locks the file the name stands for, and a file
// is taken out from under the name only in ReplaceLockFile, so two holders
// of the lock never hold two files.
int OpenLockFile(const CSettingsFolder& held)
{
    const int folder = held.GetDescriptor();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Not blocking: a pipe under the name would hold the open.
        const int fd = openat(
            folder, kLockName, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd >= 0) {
            struct stat status;
            if (fstat(fd, &status) == 0 && IsUsersLock(status, held)) {
                if (LockNamedFile(folder, fd))
                    return fd;
                if (errno != EAGAIN)
                    return -1;
                continue;
            }
            ::close(fd);
        } else if (errno != ELOOP && errno != ENXIO && errno != EACCES) {
            return -1;
        }
        // A bad lock: a file of the wrong kind or mode, a link, a socket, or
        // another user's file that this user cannot even open.
        const int bad = openat(folder, kLockName, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (bad < 0) {
            if (errno == ENOENT)
                continue;
            return -1;
        }
        // What the name stands for now is judged again: another process
        // may have put a good lock there since.
        struct stat status;
        if (fstat(bad, &status) != 0 || IsUsersLock(status, held)) {
            ::close(bad);
            continue;
        }
        const bool folderThere = S_ISDIR(status.st_mode);
        const int locked = folderThere ? -1 : ReplaceLockFile(folder, bad, held);
        const int error = folderThere ? EISDIR : errno;
        ::close(bad);
        if (locked >= 0)
            return locked;
        if (error != EAGAIN) {
            errno = error;
            return -1;
        }
    }
    errno = EAGAIN;
    return -1;
}

} // namespace

CSettingsLock::CSettingsLock()
{
    if ((m_errno = TakeUsersSettingsFolder(MissingFolder::Make, m_folder)) != 0)
        return;
    m_fd = OpenLockFile(*m_folder);
    if (m_fd < 0)
        m_errno = errno;
}

CSettingsLock::~CSettingsLock()
{
    if (m_fd >= 0) {
        flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
}
