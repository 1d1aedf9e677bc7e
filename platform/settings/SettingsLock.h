// The lock that writers of the user's settings hold between processes (and
// between threads: each lock opens its file anew) for a whole step of
// reading a file, changing it and replacing it, so that no change of another
// process is lost. It is a lock file in the user's own settings folder (the
// registry's), closed to everyone else before the file is opened: a lock
// that another user could take would let them keep the user's settings from
// ever being written. Not the settings file itself, since replacing a file
// gives it a new inode, which would drop a lock held on it; nor the folder,
// which whoever opened it while it was open to them could lock for good.
// Where no lock file can be the user's alone (a folder on a file system that
// keeps no modes shows every file with the mount's mode), someone else may
// hold it: no write waits more than a few seconds for the lock.
#pragma once

#include "platform/settings/SettingsFileIo.h"

#include <memory>

class CSettingsLock
{
public:
    // Makes the user's settings folder when missing, takes it
    // (TakeUsersSettingsFolder) and waits until the lock is held, for a few
    // seconds at most (ETIMEDOUT, and the user is told once); after such a
    // wait in vain, the same lock file is tried without waiting until it is
    // had again.
    CSettingsLock();
    ~CSettingsLock();
    CSettingsLock(const CSettingsLock&) = delete;
    CSettingsLock& operator=(const CSettingsLock&) = delete;

    bool IsLocked() const { return m_fd >= 0; }
    // The errno of a failure to lock, 0 when locked.
    int GetErrno() const { return m_errno; }
    // The user's settings folder, held open, as it was taken; only to be
    // used while locked.
    const CSettingsFolder& GetFolder() const { return *m_folder; }

private:
    std::unique_ptr<CSettingsFolder> m_folder;
    int m_fd = -1;
    int m_errno = 0;
};
