#include "platform/ipc/NamedMutex.h"

#include "platform/errors/ErrorText.h"
#include "platform/ipc/WindowEndpoints.h"
#include "platform/text/CString.h"
#include "platform/threads/SyncCore.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <unistd.h>

namespace quibel_platform {

namespace {

// The lock file's name: the mutex name with every byte outside a safe set
// written "%XX", so no name reaches outside the folder.
std::string LockFileName(const char* name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string file = "mutex-";
    for (const char* p = name; *p; ++p) {
        auto byte = static_cast<unsigned char>(*p);
        bool safe = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
            || (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.';
        if (safe && !(byte == '.' && p == name)) {
            file.push_back(static_cast<char>(byte));
        } else {
            file.push_back('%');
            file.push_back(hex[byte >> 4]);
            file.push_back(hex[byte & 0xF]);
        }
    }
    return file + ".lock";
}

struct NamedMutexObject : MutexObject
{
    int fd = -1;
    mutable bool fileLocked = false;

    ~NamedMutexObject() override
    {
        if (fd >= 0)
            close(fd);
    }
    // The mutex is free here when no thread of this process owns it and no
    // other process holds the file.
    bool IsSignaledFor(const ThreadContext& thread) const override
    {
        if (owner)
            return owner == &thread;
        if (!fileLocked)
            fileLocked = flock(fd, LOCK_EX | LOCK_NB) == 0;
        return fileLocked;
    }
    void OnUnowned() override
    {
        if (fileLocked && flock(fd, LOCK_UN) == 0)
            fileLocked = false;
    }
};

// One object per name while a handle to it is open.
std::map<std::string, std::weak_ptr<NamedMutexObject>>& Names()
{
    static auto* names = new std::map<std::string, std::weak_ptr<NamedMutexObject>>;
    return *names;
}

} // namespace

} // namespace quibel_platform

using namespace quibel_platform;

HANDLE CreateNamedMutex(BOOL initialOwner, const char* name)
{
    std::string folder = GetIpcFolder();
    if (folder.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::string path = folder + "/" + LockFileName(name);
    std::shared_ptr<ThreadContext> self = CurrentThreadContext();
    std::lock_guard<std::mutex> lock(SyncMutex());
    std::shared_ptr<NamedMutexObject> mutex = Names()[path].lock();
    bool existed = mutex != nullptr;
    if (!mutex) {
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            SetLastErrorFromErrno(errno);
            return nullptr;
        }
        mutex = std::make_shared<NamedMutexObject>();
        mutex->fd = fd;
        Names()[path] = mutex;
        // Another process holding the file had the mutex first.
        existed = !mutex->IsSignaledFor(*self);
        if (!initialOwner)
            mutex->OnUnowned();
    }
    if (initialOwner && !existed && mutex->IsSignaledFor(*self))
        mutex->Acquire(*self);
    HANDLE handle = InsertHandle(mutex);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}
