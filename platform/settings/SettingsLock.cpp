#include "platform/settings/SettingsLock.h"

#include "platform/settings/RegistryStore.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kLockName[] = ".lock";

// The lock file in the held folder, which only the user can enter: the
// user's own file that no one else can open. One that is not was there
// before the folder was closed, and goes for a new one, which no one else
// can have open; a folder under its name stays and fails the lock.
int OpenLockFile(int folder)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Not blocking: a pipe under the name would hold the open.
        const int fd = openat(
            folder, kLockName, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd >= 0) {
            struct stat status;
            if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid()
                && (status.st_mode & 077) == 0)
                return fd;
            ::close(fd);
        } else if (errno != ELOOP && errno != ENXIO) {
            return -1;
        }
        if (unlinkat(folder, kLockName, 0) != 0 && errno != ENOENT)
            return -1;
    }
    errno = EACCES;
    return -1;
}

} // namespace

CSettingsLock::CSettingsLock()
{
    const std::string path = CRegistryStore::GetFolderPath();
    if (path.empty()) {
        m_errno = ENOENT;
        return;
    }
    if ((m_errno = MakeSettingsFolders(path)) != 0)
        return;
    m_folder = std::make_unique<CSettingsFolder>(path, FolderLink::OnlyTheUsers);
    if ((m_errno = TakeUsersSettingsFolder(*m_folder, path)) != 0)
        return;
    const int fd = OpenLockFile(m_folder->GetDescriptor());
    if (fd < 0) {
        m_errno = errno;
        return;
    }
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            m_errno = errno;
            ::close(fd);
            return;
        }
    }
    m_fd = fd;
}

CSettingsLock::~CSettingsLock()
{
    if (m_fd >= 0) {
        flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
}
