/*
 * Makes a folder with a fresh unpredictable name under an absolute prefix, holds a descriptor to
 * it, and writes files only relative to that descriptor, so swapping the path for something else
 * cannot redirect a write. Create fills m_fd and m_path under m_mutex. WriteFile and Remove need a
 * folder to be held, and m_fd is -1 whenever none is. A process-wide shared pointer, guarded by
 * its own mutex, hands one such folder to every caller.
 */
#include "platform/files/PrivateFolder.h"

#include "platform/errors/ErrorText.h"
#include "platform/errors/WinError.h"
#include "platform/text/CodePage.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Guards only g_processFolder; each CPrivateFolder locks its own m_mutex.
std::mutex g_processFolderMutex;
std::shared_ptr<CPrivateFolder> g_processFolder;

// Sets the Windows last error from an errno value and returns FALSE, so a caller can write return
// Fail(errno).
BOOL Fail(int error)
{
    SetLastErrorFromErrno(error);
    return FALSE;
}

} // namespace

CPrivateFolder::~CPrivateFolder()
{
    if (m_fd >= 0)
        close(m_fd);
}

BOOL CPrivateFolder::Create(const CString& prefix)
{
    const std::string fsPrefix = ToFileSystemPath(prefix.Str());
    // The prefix must be absolute and must end in part of a name. So "/tmp/q-" gives
    // "/tmp/q-XXXXXX", while "/tmp/" is refused.
    if (fsPrefix.empty() || fsPrefix[0] != '/' || fsPrefix.back() == '/') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string made = fsPrefix + "XXXXXX";
    if (!mkdtemp(made.data()))
        return Fail(errno);
    // O_DIRECTORY and O_NOFOLLOW make this open fail if the new name was swapped after mkdtemp.
    // The folder is then removed again so nothing is left behind.
    const int fd = open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // errno is saved before rmdir, which may change it.
        const int error = errno;
        rmdir(made.c_str());
        return Fail(error);
    }
    // A umask can take bits from the new folder; no other user may ever
    // enter it, and the folder held must be the one just made.
    struct stat status;
    // The checks run on the descriptor, so they apply to the very folder held, not to whatever the
    // path names now.
    if (fchmod(fd, 0700) != 0 || fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode)
        || status.st_uid != geteuid() || (status.st_mode & 07777) != 0700) {
        close(fd);
        rmdir(made.c_str());
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // An earlier folder is only closed here, not deleted from disk.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd >= 0)
        close(m_fd);
    m_fd = fd;
    // The random ending is ASCII: the program's path is the prefix and it.
    m_path = prefix + CString(made.substr(fsPrefix.size())) + "/";
    return TRUE;
}

BOOL CPrivateFolder::IsOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fd >= 0;
}

CString CPrivateFolder::GetPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_path;
}

BOOL CPrivateFolder::WriteFile(const CString& name, const void* data, std::size_t size)
{
    // Checked before locking: a '/' or a dot entry would let openat reach outside the held folder.
    const std::string fsName = ToFileSystemPath(name.Str());
    if (fsName.empty() || fsName == "." || fsName == ".."
        || fsName.find('/') != std::string::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd < 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // Whatever holds the name goes first (a link is removed itself); a
    // folder of the name stays, and the exclusive create then fails.
    if (unlinkat(m_fd, fsName.c_str(), 0) != 0 && errno != ENOENT && errno != EISDIR
        && errno != EPERM)
        return Fail(errno);
    // O_EXCL with O_NOFOLLOW fails if anything came back under the name after the unlink, so only
    // a file this call created is written.
    const int fd
        = openat(m_fd, fsName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return Fail(errno);
    const char* bytes = static_cast<const char*>(data);
    int error = 0;
    // write may take fewer bytes than asked; size 10 with 4 written leaves 6 to go. EINTR retries,
    // and a zero-byte write counts as EIO so the loop cannot spin.
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = written < 0 ? errno : EIO;
            break;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    // A close error is kept only when no write error came first.
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        // Half a file would be offered as a whole one.
        unlinkat(m_fd, fsName.c_str(), 0);
        return Fail(error);
    }
    return TRUE;
}

void CPrivateFolder::Remove()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd < 0)
        return;
    // closedir closes the descriptor that fdopendir took, so a duplicate is listed and m_fd stays
    // open for unlinkat.
    const int listed = dup(m_fd);
    if (DIR* folder = listed >= 0 ? fdopendir(listed) : nullptr) {
        while (const dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            // A sub-folder stays, and with it the folder.
            if (name != "." && name != "..")
                unlinkat(m_fd, name.c_str(), 0);
        }
        closedir(folder);
    } else if (listed >= 0) {
        close(listed);
    }
    // m_path ends in '/', which is dropped so rmdir gets the folder itself; rmdir fails quietly
    // while a sub-folder remains.
    std::string fsPath = ToFileSystemPath(m_path.Str());
    fsPath.pop_back();
    rmdir(fsPath.c_str());
    close(m_fd);
    m_fd = -1;
    m_path.Empty();
}

// The old folder closes only when its last holder lets go, and it stays on disk unless Remove ran.
void SetProcessTempFolder(std::shared_ptr<CPrivateFolder> folder)
{
    std::lock_guard<std::mutex> lock(g_processFolderMutex);
    g_processFolder = std::move(folder);
}

// A copy of the pointer keeps the folder alive past a later SetProcessTempFolder for as long as
// the caller holds it.
std::shared_ptr<CPrivateFolder> GetProcessTempFolder()
{
    std::lock_guard<std::mutex> lock(g_processFolderMutex);
    return g_processFolder;
}
