// Follows the user's own link to a settings file one path step at a time,
// so that a link another user planted anywhere along the way (a link to a
// folder they can write, holding a link of theirs to a file of the user's)
// is never followed. What the file at the end may be is judged elsewhere.
#include "platform/settings/UsersLinkChain.h"

#include "platform/settings/FileOwners.h"

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// As many links as the kernel itself follows in one path.
constexpr int kMostLinks = 40;

int ReadLink(int folder, const std::string& name, std::string& target)
{
    char buffer[4096];
    const ssize_t n = readlinkat(folder, name.c_str(), buffer, sizeof buffer);
    if (n < 0)
        return errno;
    if (static_cast<std::size_t>(n) >= sizeof buffer)
        return ENAMETOOLONG;
    target.assign(buffer, static_cast<std::size_t>(n));
    return 0;
}

// Puts the steps of `path` ahead of those still to walk.
void PushSteps(const std::string& path, std::deque<std::string>& steps)
{
    std::deque<std::string> found;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > start)
            found.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    steps.insert(steps.begin(), found.begin(), found.end());
}

// Opens a path already walked with no link in it, failing should a link
// have taken one of its steps' places since.
int OpenWithoutLinks(const std::string& path, int flags)
{
    open_how how {};
    how.flags = static_cast<unsigned long long>(flags | O_NOFOLLOW | O_CLOEXEC);
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS)
        return static_cast<int>(fd);
    return ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
}

// The folder of a path already walked ("" for the root), held open if it
// holds nothing that someone else could have put there or could change;
// -1 otherwise. What is judged is the folder the descriptor holds, so
// nothing swapped in along the path after the judgement is used.
int OpenPrivateFolder(const std::string& walked)
{
    const int fd = OpenWithoutLinks(walked.empty() ? "/" : walked, O_PATH | O_DIRECTORY);
    if (fd >= 0 && !IsPrivateFolder(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What ReadUsersLink gives for a link it will not read.
constexpr int kRefused = -1;

// Reads the link `step` in the folder `walked`, which must be private, and
// the link the user's (or root's): both judged in the folder held open.
// kRefused, 0, or the error.
int ReadUsersLink(const std::string& walked, const std::string& step, std::string& target)
{
    const int holder = OpenPrivateFolder(walked);
    if (holder < 0)
        return kRefused;
    struct stat status;
    int error = kRefused;
    if (fstatat(holder, step.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        error = errno;
    else if (S_ISLNK(status.st_mode) && IsUserOrRoot(status.st_uid))
        error = ReadLink(holder, step, target);
    ::close(holder);
    return error;
}

} // namespace

int OpenThroughUsersLinks(
    int folder, const std::string& name, int flags, int& fd, LinkChainEnd& end)
{
    fd = -1;
    end = LinkChainEnd::Failed;
    std::string target;
    int error = ReadLink(folder, name, target);
    if (error != 0)
        return error;
    std::string walked;
    if (target.empty() || target[0] != '/') {
        // A relative link leads from the folder it stands in.
        error = ReadLink(AT_FDCWD, "/proc/self/fd/" + std::to_string(folder), walked);
        if (error != 0)
            return error;
        if (walked == "/")
            walked.clear();
    }
    std::deque<std::string> steps;
    PushSteps(target, steps);
    int links = 1;
    while (!steps.empty()) {
        const std::string step = steps.front();
        steps.pop_front();
        if (step == ".")
            continue;
        if (step == "..") {
            // What was walked holds no link, so going up is taking a step off.
            walked.erase(walked.empty() ? 0 : walked.rfind('/'));
            continue;
        }
        const std::string next = walked + "/" + step;
        struct stat status;
        if (lstat(next.c_str(), &status) != 0)
            return errno;
        if (!S_ISLNK(status.st_mode)) {
            walked = next;
            continue;
        }
        // Too many links, or links in a loop, lead nowhere the user chose.
        if (++links > kMostLinks) {
            end = LinkChainEnd::Refused;
            return 0;
        }
        error = ReadUsersLink(walked, step, target);
        if (error == kRefused) {
            end = LinkChainEnd::Refused;
            return 0;
        }
        if (error != 0)
            return error;
        if (!target.empty() && target[0] == '/')
            walked.clear();
        PushSteps(target, steps);
    }
    // The file is opened through the folder judged private, by its name
    // alone.
    const std::size_t slash = walked.rfind('/');
    const int holder = slash == std::string::npos ? -1 : OpenPrivateFolder(walked.substr(0, slash));
    if (holder < 0) {
        end = LinkChainEnd::Refused;
        return 0;
    }
    fd = openat(holder, walked.substr(slash + 1).c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    const int opened = errno;
    ::close(holder);
    errno = opened;
    if (fd >= 0) {
        end = LinkChainEnd::Opened;
        return 0;
    }
    if (errno == ELOOP) {
        end = LinkChainEnd::Refused;
        return 0;
    }
    return errno;
}
