// An exclusive lock over the files of one folder between processes (and
// between threads: each lock opens the folder anew). Writers that read a file,
// change it and replace it hold it for the whole step, so no change of
// another process is lost. It locks the folder rather than the file because
// replacing a file gives it a new inode, which would drop a lock held on it.
#pragma once

#include <string>

class CFolderLock
{
public:
    // Blocks until the lock on the folder (a file-system path) is held.
    explicit CFolderLock(const std::string& folder);
    // The same for the folder held open as `folder`, whatever its path now leads to.
    explicit CFolderLock(int folder);
    ~CFolderLock();
    CFolderLock(const CFolderLock&) = delete;
    CFolderLock& operator=(const CFolderLock&) = delete;

    bool IsLocked() const { return m_fd >= 0; }
    // The errno of a failure to lock, 0 when locked.
    int GetErrno() const { return m_errno; }

private:
    // Takes the lock on the open folder `fd` (-1 with errno set when the open failed).
    void Lock(int fd);

    int m_fd = -1;
    int m_errno = 0;
};
