/*
 * Implements the Windows file calls on top of POSIX. Each call converts its code page path to the
 * on-disk form with ToFileSystemPath and makes the matching system call. On failure, Fail turns
 * errno into a Windows error, sets it as the last error and returns FALSE. Texts going back to the
 * caller are converted with FromFileSystemPath and copied under CopyOut's buffer-length rules. A
 * null path is handled like an empty one, which most calls refuse before any system call.
 */
#include "platform/files/FileApi.h"

#include "platform/errors/ErrorText.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/CodePage.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// A null path becomes the empty string, which the callers then test for.
std::string FsPath(LPCSTR path)
{
    return ToFileSystemPath(path ? path : "");
}

// Always returns FALSE, so a caller can return its result directly.
BOOL Fail(int error, const std::string& fsPath)
{
    SetLastError(ErrorFromErrno(error, fsPath));
    return FALSE;
}

// Copies a text into a caller's buffer with the Windows length rules.
DWORD CopyOut(const CString& text, DWORD bufferLength, LPSTR buffer)
{
    DWORD length = static_cast<DWORD>(text.GetLength());
    // With text "abc" and a 3-byte buffer, 4 is returned and nothing is copied. With a 4-byte
    // buffer, 4 bytes including the zero are copied and 3 is returned.
    if (!buffer || length + 1 > bufferLength)
        return length + 1;
    std::memcpy(buffer, text.GetString(), length + 1);
    return length;
}

std::uint16_t WinMode(mode_t mode)
{
    unsigned result = 0;
    if (S_ISDIR(mode))
        result = WIN_S_IFDIR | WIN_S_IEXEC;
    else if (S_ISREG(mode))
        result = WIN_S_IFREG;
    else if (S_ISCHR(mode))
        result = WIN_S_IFCHR;
    else if (S_ISFIFO(mode))
        result = WIN_S_IFIFO;
    if (mode & S_IRUSR)
        result |= WIN_S_IREAD;
    if (mode & S_IWUSR)
        result |= WIN_S_IWRITE;
    if (mode & S_IXUSR)
        result |= WIN_S_IEXEC;
    // The C runtime repeats the owner's bits for the group and the others.
    unsigned owner = result & 0x01C0;
    // 0x01C0 is the read, write and execute bits together. An owner mask of 0x01C0 adds 0x38 and
    // 0x07, giving 0x01FF.
    result |= (owner >> 3) | (owner >> 6);
    return static_cast<std::uint16_t>(result);
}

} // namespace

int WinStatPath(const char* path, WinStatRecord* status)
{
    if (!path || !status) {
        errno = EINVAL;
        return -1;
    }
    *status = WinStatRecord();
    struct stat st;
    if (stat(FsPath(path).c_str(), &st) != 0)
        return -1;
    // Each cast narrows the Linux field to the width of the Windows record's member.
    status->st_dev = static_cast<std::uint32_t>(st.st_dev);
    status->st_ino = static_cast<std::uint16_t>(st.st_ino);
    status->st_mode = WinMode(st.st_mode);
    status->st_nlink = static_cast<std::int16_t>(st.st_nlink);
    status->st_uid = static_cast<std::int16_t>(st.st_uid);
    status->st_gid = static_cast<std::int16_t>(st.st_gid);
    status->st_rdev = static_cast<std::uint32_t>(st.st_rdev);
    status->st_size = static_cast<std::int64_t>(st.st_size);
    status->st_atim.tv_sec = static_cast<std::int64_t>(st.st_atim.tv_sec);
    status->st_mtim.tv_sec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    // The Windows record's st_ctime is the creation time: the birth time
    // where the file system keeps one, else the last write.
    struct statx extended;
    // This second query is made by path. When it fails, or the file system reports no birth time,
    // the last write time is used.
    bool born = statx(AT_FDCWD, FsPath(path).c_str(), 0, STATX_BTIME, &extended) == 0
        && (extended.stx_mask & STATX_BTIME);
    status->st_ctim.tv_sec
        = born ? static_cast<std::int64_t>(extended.stx_btime.tv_sec) : status->st_mtim.tv_sec;
    return 0;
}

DWORD GetFileAttributesA(LPCSTR path)
{
    std::string fsPath = FsPath(path);
    struct stat st;
    // An empty path never reaches lstat and is reported as ENOENT. lstat describes a link itself
    // rather than what it leads to.
    if (fsPath.empty() || lstat(fsPath.c_str(), &st) != 0) {
        Fail(fsPath.empty() ? ENOENT : errno, fsPath);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISLNK(st.st_mode)) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        struct stat target;
        // A link takes the directory attribute from its target. A dangling link, or one to a file,
        // gets the archive attribute, and the read-only test below is skipped for links.
        if (stat(fsPath.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
            attributes |= FILE_ATTRIBUTE_DIRECTORY;
        else
            attributes |= FILE_ATTRIBUTE_ARCHIVE;
        return attributes;
    }
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    else if (S_ISREG(st.st_mode))
        attributes |= FILE_ATTRIBUTE_ARCHIVE;
    else
        attributes |= FILE_ATTRIBUTE_SYSTEM;
    if (!(st.st_mode & S_IWUSR))
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

BOOL CreateDirectoryA(LPCSTR path, LPVOID /*securityAttributes*/)
{
    std::string fsPath = FsPath(path);
    if (fsPath.empty())
        return Fail(ENOENT, "/");
    // Mode 0777 leaves the final permissions to the process umask.
    if (mkdir(fsPath.c_str(), 0777) != 0) {
        // An existing entry, whether a folder or not, gives ERROR_ALREADY_EXISTS. A missing parent
        // is passed on as ENOTDIR.
        if (errno == EEXIST) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        return Fail(errno == ENOENT ? ENOTDIR : errno, fsPath);
    }
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path)
{
    std::string fsPath = FsPath(path);
    if (fsPath.empty())
        return Fail(ENOENT, "/");
    if (rmdir(fsPath.c_str()) != 0) {
        int error = errno;
        // Removing a non-folder gives ERROR_DIRECTORY. EEXIST, which POSIX allows for a non-empty
        // folder, is folded into ENOTEMPTY.
        if (error == ENOTDIR) {
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
        return Fail(error == EEXIST ? ENOTEMPTY : error, fsPath);
    }
    return TRUE;
}

BOOL DeleteFileA(LPCSTR path)
{
    std::string fsPath = FsPath(path);
    if (fsPath.empty())
        return Fail(ENOENT, "/");
    if (unlink(fsPath.c_str()) != 0)
        return Fail(errno, fsPath);
    return TRUE;
}

BOOL CopyFileA(LPCSTR existingPath, LPCSTR newPath, BOOL failIfExists)
{
    std::string source = FsPath(existingPath);
    std::string target = FsPath(newPath);
    if (source.empty())
        return Fail(ENOENT, "/");
    if (target.empty())
        return Fail(ENOENT, "/");
    // The type test below uses fstat on this same descriptor, so it checks the file that is
    // actually read.
    int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno, source);
    // Closes the source descriptor on every return below, including each failure.
    struct FdCloser
    {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer {fd};
    struct stat st;
    if (fstat(fd, &st) != 0)
        return Fail(errno, source);
    // Folders, devices and pipes are refused with EACCES.
    if (!S_ISREG(st.st_mode))
        return Fail(EACCES, source);
    struct stat existing;
    // lstat makes even a dangling link at the target count as existing.
    if (failIfExists && lstat(target.c_str(), &existing) == 0)
        return Fail(EEXIST, target);

    CAtomicFile file;
    // Open gets the code page path, while errors are reported against the converted target.
    if (!file.Open(newPath))
        return Fail(file.GetErrno(), target);
    char buffer[65536];
    while (true) {
        // EINTR retries the read. Any other read error, or a failed write, returns before Commit.
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(errno, source);
        }
        if (n == 0)
            break;
        if (!file.Write(buffer, static_cast<std::size_t>(n)))
            return Fail(file.GetErrno(), target);
    }
    if (!file.Commit())
        return Fail(file.GetErrno(), target);
    return TRUE;
}

UINT GetDriveTypeA(LPCSTR rootPath)
{
    // Only the exact text "/" is a root; "/tmp" or "" gives DRIVE_NO_ROOT_DIR.
    if (!rootPath || std::strcmp(rootPath, "/") == 0)
        return DRIVE_FIXED;
    return DRIVE_NO_ROOT_DIR;
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer)
{
    // With a null buffer and size 0, getcwd allocates the path; it is freed after conversion.
    char* folder = getcwd(nullptr, 0);
    if (!folder) {
        SetLastErrorFromErrno(errno);
        return 0;
    }
    CString text = FromFileSystemPath(folder);
    std::free(folder);
    return CopyOut(text, bufferLength, buffer);
}

DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer)
{
    const char* variable = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. TMPDIR=/var/tmp gives "/var/tmp/" and returns 9 when the
    // buffer fits.
    CString folder = (variable && *variable) ? FromFileSystemPath(variable) : CString("/tmp");
    if (folder[folder.GetLength() - 1] != '/')
        folder += '/';
    return CopyOut(folder, bufferLength, buffer);
}

UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName)
{
    if (!path || !tempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    CString folder = path;
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != '/')
        folder += '/';
    // Only the first three characters of the prefix are used.
    CString start = CString(prefix ? prefix : "").Left(3);
    auto nameFor = [&](UINT number) {
        CString name;
        // The low 16 bits are printed in hex: prefix "abc" in "/tmp" with number 0x1A2B gives
        // "/tmp/abc1A2B.tmp".
        name.Format("%s%s%X.tmp", folder.GetString(), start.GetString(), number & 0xFFFF);
        return name;
    };
    // The longest possible name, the one for 0xFFFF, is checked up front, so neither copy below
    // can pass MAX_PATH bytes.
    if (nameFor(0xFFFF).GetLength() >= MAX_PATH) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    // A nonzero unique only builds the name; nothing is created or checked on disk.
    if (unique != 0) {
        CString name = nameFor(unique);
        std::memcpy(tempFileName, name.GetString(), static_cast<std::size_t>(name.GetLength()) + 1);
        return unique & 0xFFFF;
    }

    // Processes that start at the same time must not walk the same numbers.
    static std::atomic<unsigned> counter {
        static_cast<unsigned>(getpid()) * 2654435761u ^ static_cast<unsigned>(std::time(nullptr))};
    // Each call starts from the next counter value, and the loop tries every number from 1 to
    // 0xFFFF once, wrapping around. A start of 0xFFFE tries 0xFFFF first, then 1, 2 and so on. The
    // number is never 0, which is the failure return.
    unsigned first = counter.fetch_add(1) % 0xFFFF;
    for (unsigned step = 0; step < 0xFFFF; ++step) {
        UINT number = (first + step) % 0xFFFF + 1;
        CString name = nameFor(number);
        std::string fsName = ToFileSystemPath(name.Str());
        // O_EXCL makes a taken name fail with EEXIST so the loop moves on. fchmod then sets
        // exactly 0600 whatever the umask.
        int fd = open(fsName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            fchmod(fd, 0600);
            ::close(fd);
            std::memcpy(
                tempFileName, name.GetString(), static_cast<std::size_t>(name.GetLength()) + 1);
            return number;
        }
        // Any error other than a clash ends the search. A missing folder is reported as
        // ERROR_DIRECTORY.
        if (errno != EEXIST) {
            int error = errno;
            SetLastError(
                error == ENOENT || error == ENOTDIR ? ERROR_DIRECTORY : ErrorFromErrno(error));
            return 0;
        }
    }
    // All 65535 numbers were taken.
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

BOOL EnsurePrivateDirectory(const char* path)
{
    std::string fsPath = FsPath(path);
    // Trailing slashes are dropped, so "/a/b//" becomes "/a/b". "/" itself stays and is refused
    // below, as is any relative path.
    while (fsPath.size() > 1 && fsPath.back() == '/')
        fsPath.pop_back();
    if (fsPath.empty() || fsPath[0] != '/' || fsPath == "/") {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (mkdir(fsPath.c_str(), 0700) == 0) {
        // A umask can only take bits away; the folder must still be the owner's.
        chmod(fsPath.c_str(), 0700);
    } else if (errno != EEXIST) {
        return Fail(errno, fsPath);
    }
    struct stat st;
    // lstat is used, so a link fails the folder test even when it leads to a folder. A folder that
    // already existed goes through the same checks as a new one.
    if (lstat(fsPath.c_str(), &st) != 0)
        return Fail(errno, fsPath);
    // The mask 07777 keeps the setuid, setgid and sticky bits, so any of them also fails the exact
    // 0700 test.
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 07777) != 0700) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

std::size_t GetFileSystemNameLength(const CString& name)
{
    // The length is measured after conversion, since the on-disk form can be longer than the code
    // page form.
    return ToFileSystemPath(name.Str()).size();
}

BOOL GetRealPath(LPCSTR path, CString& realPath)
{
    const std::string fsPath = FsPath(path);
    if (fsPath.empty())
        return Fail(ENOENT, fsPath);
    // realpath allocates the result when given a null buffer; unique_ptr frees it with std::free
    // on every return.
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        realpath(fsPath.c_str(), nullptr), &std::free);
    if (!resolved)
        return Fail(errno, fsPath);
    realPath = FromFileSystemPath(resolved.get());
    return TRUE;
}
