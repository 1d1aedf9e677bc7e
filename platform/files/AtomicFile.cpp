#include "platform/files/AtomicFile.h"

#include "platform/process/HookSlot.h"
#include "platform/text/CodePage.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The temporary's name adds 8 bytes; for a target whose name is near the
// longest a name may be, the temporary takes only its beginning.
constexpr std::size_t kTemporaryExtra = 8;

CHookSlot<AtomicWriteFailureHook> g_failureHook;

bool InjectedFailure(const CString& path)
{
    const AtomicWriteFailureHook hook = g_failureHook.Get();
    return hook && hook(path);
}

// The file a write to `path` must replace: the path itself, or the file its
// symbolic links lead to, so that replacing never turns a link into a file.
std::string ResolveTarget(const std::string& path)
{
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        char buffer[PATH_MAX];
        ssize_t n = readlink(current.c_str(), buffer, sizeof buffer - 1);
        if (n < 0)
            return current;
        std::string link(buffer, static_cast<std::size_t>(n));
        if (!link.empty() && link[0] == '/') {
            current = link;
        } else {
            std::size_t slash = current.rfind('/');
            current = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1))
                + link;
        }
    }
    return current;
}

mode_t CurrentUmask()
{
    // umask() can only be read by setting it, which races with other threads;
    // the kernel reports it in /proc instead.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "Umask:") == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

} // namespace

int CreateTemporaryIn(int folder, const std::string& prefix, std::string& name)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static thread_local std::mt19937_64 random {std::random_device {}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix;
        for (int i = 0; i < 6; ++i)
            name += kLetters[pick(random)];
        const int fd = openat(
            folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

CAtomicFile::~CAtomicFile()
{
    Abort();
}

BOOL CAtomicFile::Open(const char* path)
{
    return OpenReplacement(AT_FDCWD, path, false);
}

BOOL CAtomicFile::OpenPrivate(const char* path)
{
    return OpenReplacement(AT_FDCWD, path, true);
}

BOOL CAtomicFile::OpenInFolder(int folder, const char* path, BOOL makePrivate)
{
    return OpenReplacement(folder, path, makePrivate != FALSE);
}

BOOL CAtomicFile::OpenReplacement(int folder, const char* path, bool makePrivate)
{
    Abort();
    m_errno = 0;
    m_private = makePrivate;
    m_path = path ? path : "";
    const std::string fsPath = ToFileSystemPath(m_path.Str());
    if (folder == AT_FDCWD) {
        if (m_path.IsEmpty()) {
            m_errno = ENOENT;
            return FALSE;
        }
        m_target = ResolveTarget(fsPath);
    } else {
        const std::size_t slash = fsPath.rfind('/');
        m_target = slash == std::string::npos ? fsPath : fsPath.substr(slash + 1);
        if (m_target.empty() || m_target == "." || m_target == "..") {
            m_errno = ENOENT;
            return FALSE;
        }
        m_folder = fcntl(folder, F_DUPFD_CLOEXEC, 0);
        if (m_folder < 0) {
            m_folder = AT_FDCWD;
            m_errno = errno;
            return FALSE;
        }
    }
    // Renaming over a file needs no write access to the file itself, so a
    // file that an ordinary open could not write (read-only, or not ours to
    // write) is refused here rather than silently replaced. In a held folder
    // only the user's own file is: what someone else put under the name is
    // replaced.
    const int links = InHeldFolder() ? AT_SYMLINK_NOFOLLOW : 0;
    struct stat existing;
    if (fstatat(m_folder, m_target.c_str(), &existing, links) == 0 && S_ISREG(existing.st_mode)
        && (!InHeldFolder() || existing.st_uid == geteuid())
        && (!(existing.st_mode & S_IWUSR) || faccessat(m_folder, m_target.c_str(), W_OK, 0) != 0)) {
        Fail(EACCES);
        Abort();
        return FALSE;
    }
    // The temporary lies beside the target: in the held folder, or in the
    // folder of the target's whole path.
    const std::size_t slash = InHeldFolder() ? std::string::npos : m_target.rfind('/');
    const std::string beside
        = slash == std::string::npos ? std::string() : m_target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    if (name.size() + kTemporaryExtra > NAME_MAX)
        name.resize(NAME_MAX - kTemporaryExtra);
    const int fd = CreateTemporaryIn(m_folder, beside + "." + name + ".", m_temporary);
    if (fd < 0) {
        Fail(errno);
        m_temporary.clear();
        Abort();
        return FALSE;
    }
    m_fd = fd;
    return TRUE;
}

BOOL CAtomicFile::Write(const void* data, std::size_t size)
{
    if (m_fd < 0)
        return FALSE;
    if (m_errno != 0)
        return FALSE;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(m_fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
            return FALSE;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return TRUE;
}

BOOL CAtomicFile::Commit(AtomicFlush flush)
{
    if (m_fd < 0)
        return FALSE;
    if (m_errno != 0) {
        Abort();
        return FALSE;
    }
    auto failed = [this](int error) {
        Fail(error);
        Abort();
        return FALSE;
    };
    struct stat st;
    const bool replacing
        = fstatat(m_folder, m_target.c_str(), &st, InHeldFolder() ? AT_SYMLINK_NOFOLLOW : 0) == 0;
    // In a held folder only a file of the user's own hands on its mode: a
    // link or another user's file there is nothing to take after.
    const bool keepMode
        = replacing && (!InHeldFolder() || (S_ISREG(st.st_mode) && st.st_uid == geteuid()));
    mode_t mode = keepMode ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (m_private)
        mode = keepMode ? (mode & 0700) : 0600;
    // A file system that keeps no modes (FAT through FUSE) may refuse any
    // change of them: the file has the mode all its files show.
    if (fchmod(m_fd, mode) != 0 && errno != ENOSYS && errno != EOPNOTSUPP)
        return failed(errno);
    if ((flush == AtomicFlush::Always || replacing) && fsync(m_fd) != 0)
        return failed(errno);
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return failed(errno);
    if (InjectedFailure(m_path))
        return failed(ENOSPC);
    if (renameat(m_folder, m_temporary.c_str(), m_folder, m_target.c_str()) != 0)
        return failed(errno);
    m_temporary.clear();
    Abort();
    return TRUE;
}

void CAtomicFile::Abort()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        unlinkat(m_folder, m_temporary.c_str(), 0);
        m_temporary.clear();
    }
    if (InHeldFolder()) {
        ::close(m_folder);
        m_folder = AT_FDCWD;
    }
}

void CAtomicFile::Fail(int error)
{
    if (m_errno == 0)
        m_errno = error;
}

BOOL WriteFileAtomically(const char* path, const void* data, std::size_t size, AtomicFlush flush)
{
    CAtomicFile file;
    return file.Open(path) && file.Write(data, size) && file.Commit(flush);
}

AtomicWriteFailureHook SetAtomicWriteFailureHook(AtomicWriteFailureHook hook)
{
    return g_failureHook.Set(std::move(hook));
}
