/*
 * Carries out the delete-only shell file operation with POSIX calls. SHFileOperationA splits
 * pFrom's list, converts and checks every path first, then handles the items in order. With
 * FOF_ALLOWUNDO each item goes to MoveToTrash; otherwise DeletePermanently walks it through
 * RemoveEntry using folder descriptors. The first failing item stops the run, and its errno
 * becomes a Windows error that is both set and returned.
 */
#include "platform/files/ShellFileOperation.h"

#include "platform/errors/ErrorText.h"
#include "platform/text/CodePage.h"
#include "platform/time/WinTime.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Closes the descriptor at scope end, so every return path of DeletePermanently releases the
// parent folder.
struct FdGuard
{
    int fd;
    ~FdGuard()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Removes `name` inside the folder `parentFd`, descending only into real
// folders: every step is relative to an open folder and refuses links
// (O_NOFOLLOW), so swapping a folder for a link during the walk cannot lead
// the deletion elsewhere.
int RemoveEntry(int parentFd, const char* name)
{
    struct stat st;
    // AT_SYMLINK_NOFOLLOW makes a link report itself, so a link to a folder takes the unlink
    // branch and is never entered.
    if (fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return unlinkat(parentFd, name, 0) == 0 ? 0 : errno;

    int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        int error = errno;
        ::close(fd);
        return error;
    }
    // Names are collected before any deletion, because POSIX leaves open which entries readdir
    // returns once the folder changes under it.
    std::vector<std::string> names;
    while (struct dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    }
    int error = 0;
    for (const std::string& child : names) {
        // dirfd yields dir's own descriptor, so each child is resolved inside this opened folder.
        // The recursion is as deep as the tree.
        error = RemoveEntry(dirfd(dir), child.c_str());
        if (error != 0)
            break;
    }
    closedir(dir);
    if (error != 0)
        return error;
    // The folder goes only after all its children are gone. The first child error stops the rest
    // and leaves this folder in place.
    return unlinkat(parentFd, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

int DeletePermanently(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    // For "/a" the slash sits at 0, so the parent is "/" rather than an empty string.
    std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    std::string name = path.substr(slash + 1);
    // Only the parent is opened by path; every step below it goes through RemoveEntry's
    // descriptors.
    int parentFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return errno;
    FdGuard guard {parentFd};
    return RemoveEntry(parentFd, name.c_str());
}

std::string TrashFolder()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // Only absolute values count: an empty or relative XDG_DATA_HOME falls back to HOME, and with
    // neither the result is empty.
    if (dataHome && *dataHome == '/')
        return std::string(dataHome) + "/Trash";
    const char* home = std::getenv("HOME");
    if (!home || *home != '/')
        return std::string();
    return std::string(home) + "/.local/share/Trash";
}

int MakeFolders(const std::string& path)
{
    // Makes each prefix that ends at a '/', then the whole path. For example, "/h/.t/files" tries
    // "/h", "/h/.t" and "/h/.t/files". A part that exists already (EEXIST) is passed over.
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            std::string part = path.substr(0, pos);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                return errno;
        }
    }
    return 0;
}

// The freedesktop trash form of a path: every byte outside the unreserved
// set and '/' escaped.
std::string EscapeTrashPath(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || std::strchr("-._~/", c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // High nibble, then low nibble: a space (0x20) becomes "%20".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

// Moves the item into the home trash with its information file. An item on
// another file system is not moved (EXDEV) rather than copied.
int MoveToTrash(const std::string& path)
{
    std::string trash = TrashFolder();
    if (trash.empty())
        return ENOENT;
    if (int error = MakeFolders(trash + "/files"))
        return error;
    if (int error = MakeFolders(trash + "/info"))
        return error;

    // Only the last part is kept: "/a/b.txt" becomes "b.txt", and on clashes "b.txt.2", "b.txt.3".
    std::string base = path.substr(path.rfind('/') + 1);
    std::tm fields {};
    LocalTime64(Time64(), &fields);
    char date[32];
    StrFTimeC(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &fields);
    std::string info
        = "[Trash Info]\nPath=" + EscapeTrashPath(path) + "\nDeletionDate=" + date + "\n";

    for (int attempt = 1; attempt < 10000; ++attempt) {
        std::string name = attempt == 1 ? base : base + "." + std::to_string(attempt);
        std::string infoPath = trash + "/info/" + name + ".trashinfo";
        // The information file is created exclusively first: it reserves the name.
        int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        // A single write must take everything; a short write or a failed close removes the info
        // file and reports EIO.
        bool written = ::write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size());
        bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            unlink(infoPath.c_str());
            return EIO;
        }
        std::string target = trash + "/files/" + name;
        struct stat st;
        // An entry under files/ without an info file also counts as taken, so the reservation is
        // dropped and the next number is tried.
        if (lstat(target.c_str(), &st) == 0) {
            unlink(infoPath.c_str());
            continue;
        }
        // On failure the reservation is undone and rename's own errno is returned.
        if (rename(path.c_str(), target.c_str()) != 0) {
            int error = errno;
            unlink(infoPath.c_str());
            return error;
        }
        return 0;
    }
    // All 9999 names were taken.
    return EEXIST;
}

// "", "/", relative paths and paths that climb with ".." are refused: a
// deletion must name exactly what it removes.
bool AcceptablePath(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    // Looks at every part between slashes, including the empty ones that "//" or a final slash
    // produce.
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "." || part == "..")
            return false;
        start = end + 1;
    }
    // A path of slashes only, such as "/" or "//", names no item.
    return path.find_first_not_of('/') != std::string::npos;
}

} // namespace

int SHFileOperationA(LPSHFILEOPSTRUCTA operation)
{
    if (!operation || operation->wFunc != FO_DELETE || !operation->pFrom) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<int>(ERROR_INVALID_PARAMETER);
    }
    // Nothing below sets it to TRUE.
    operation->fAnyOperationsAborted = FALSE;

    std::vector<std::string> items;
    // Each path ends at its own zero byte and the list ends at an empty string, so "a\0b\0\0"
    // gives two items.
    for (const char* p = operation->pFrom; *p; p += std::strlen(p) + 1) {
        std::string path = ToFileSystemPath(p);
        // "/a/b/" becomes "/a/b" so that its last part is the item's name, while "/" stays as it
        // is and AcceptablePath refuses it.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        if (!AcceptablePath(path)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return static_cast<int>(ERROR_INVALID_PARAMETER);
        }
        items.push_back(path);
    }
    if (items.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<int>(ERROR_INVALID_PARAMETER);
    }

    for (const std::string& path : items) {
        struct stat st;
        // lstat checks the item itself, so a dangling link is still deleted. A missing item stops
        // the run, but items handled before it stay deleted.
        if (lstat(path.c_str(), &st) != 0) {
            DWORD code = ErrorFromErrno(errno, path);
            SetLastError(code);
            return static_cast<int>(code);
        }
        int error
            = (operation->fFlags & FOF_ALLOWUNDO) ? MoveToTrash(path) : DeletePermanently(path);
        if (error != 0) {
            DWORD code = ErrorFromErrno(error, path);
            SetLastError(code);
            return static_cast<int>(code);
        }
    }
    return 0;
}
