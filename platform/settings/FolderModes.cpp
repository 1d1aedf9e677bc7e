#include "platform/settings/FolderModes.h"

#include "platform/files/AtomicFile.h"

#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

bool KeepsUnixModes(int folder)
{
    struct stat status;
    if (fstat(folder, &status) != 0)
        return true;
    static std::mutex guard;
    static std::map<dev_t, bool> judged;
    {
        std::lock_guard<std::mutex> hold(guard);
        const auto known = judged.find(status.st_dev);
        if (known != judged.end())
            return known->second;
    }
    // Found by trying rather than by the file system's type: FAT and exFAT
    // through FUSE give only FUSE's.
    std::string name;
    const int fd = CreateTemporaryIn(folder, ".modes.", name);
    if (fd < 0)
        return true;
    // Some refuse the change (ENOSYS) and others ignore it.
    (void)fchmod(fd, 0600);
    struct stat probe;
    const bool keeps = fstat(fd, &probe) != 0 || (probe.st_mode & 07777) == 0600;
    ::close(fd);
    unlinkat(folder, name.c_str(), 0);
    std::lock_guard<std::mutex> hold(guard);
    judged[status.st_dev] = keeps;
    return keeps;
}
