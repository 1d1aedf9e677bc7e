#include "platform/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CFolderLock::CFolderLock(const std::string& folder)
{
    Lock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

CFolderLock::CFolderLock(int folder)
{
    // An open of its own: a lock taken through the caller's open of the
    // folder would not keep out another thread of that caller.
    Lock(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

CFolderLock::~CFolderLock()
{
    if (m_fd >= 0) {
        flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
}

void CFolderLock::Lock(int fd)
{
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
