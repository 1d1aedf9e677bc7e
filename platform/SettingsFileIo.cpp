#include "platform/SettingsFileIo.h"

#include "platform/CodePage.h"
#include "platform/HookSlot.h"
#include "platform/RegistryStore.h"
#include "platform/WinError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

CHookSlot<RegistryNoticeHook> g_noticeHook;

// Reads to the end and closes the descriptor.
int ReadAndClose(int fd, std::string& out)
{
    char buffer[65536];
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (error != 0)
        out.clear();
    return error;
}

bool IsUserOrRoot(uid_t owner)
{
    return owner == geteuid() || owner == 0;
}

// The user's own group where each user has a group of their own, named
// after them, with no other member: a umask of 002 gives such a group the
// write permission of the user's new files and folders, and that lets no
// other user in.
bool IsUsersOwnGroup(gid_t group)
{
    std::vector<char> buffer(16384);
    struct passwd user;
    struct passwd* foundUser = nullptr;
    if (getpwuid_r(geteuid(), &user, buffer.data(), buffer.size(), &foundUser) != 0 || !foundUser
        || user.pw_gid != group || !user.pw_name)
        return false;
    const std::string name = user.pw_name;
    struct group entry;
    struct group* foundGroup = nullptr;
    if (getgrgid_r(group, &entry, buffer.data(), buffer.size(), &foundGroup) != 0 || !foundGroup
        || !entry.gr_name || name != entry.gr_name)
        return false;
    for (char** member = entry.gr_mem; member && *member; ++member) {
        if (name != *member)
            return false;
    }
    return true;
}

bool OthersCanWrite(const struct stat& status)
{
    if (status.st_mode & S_IWOTH)
        return true;
    return (status.st_mode & S_IWGRP) && !IsUsersOwnGroup(status.st_gid);
}

// The files and folders already named to the user: a notice is said once,
// not at each of the hundreds of reads a start makes.
void NoticeOnce(const std::string& path, const char* format)
{
    struct Said
    {
        std::mutex mutex;
        std::set<std::pair<std::string, const char*>> notices;
    };
    // Never destroyed: a read may come while the process's objects go.
    static auto* said = new Said;
    {
        std::lock_guard<std::mutex> lock(said->mutex);
        if (!said->notices.emplace(path, format).second)
            return;
    }
    CString text;
    text.Format(format, FromFileSystemPath(path).GetString());
    NoticeSettings(text);
}

} // namespace

int ReadSettingsFile(const std::string& path, std::string& out)
{
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    return ReadAndClose(fd, out);
}

int MakeSettingsFolders(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        if (int error = MakeSettingsFolders(path.substr(0, slash)))
            return error;
    }
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

CSettingsFolder::CSettingsFolder(const std::string& path)
{
    m_fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        m_errno = errno;
}

CSettingsFolder::~CSettingsFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CSettingsFolder::IsPrivate() const
{
    struct stat status;
    return m_fd >= 0 && fstat(m_fd, &status) == 0 && IsUserOrRoot(status.st_uid)
        && !OthersCanWrite(status);
}

bool CSettingsFolder::MakePrivate()
{
    struct stat status;
    if (m_fd < 0 || fstat(m_fd, &status) != 0 || !IsUserOrRoot(status.st_uid))
        return false;
    if (!OthersCanWrite(status))
        return true;
    // The program makes this folder for the user alone; someone opened it.
    return status.st_uid == geteuid()
        && fchmod(m_fd, status.st_mode & 07777 & ~(S_IWGRP | S_IWOTH)) == 0;
}

int CSettingsFolder::ReadFile(const std::string& name, std::string& out) const
{
    out.clear();
    const int fd = openat(m_fd, name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    return ReadAndClose(fd, out);
}

int CSettingsFolder::ReadTrustedFile(
    const std::string& name, std::string& out, bool& untrusted) const
{
    out.clear();
    untrusted = false;
    // Not blocking: a pipe planted under the name would hold the open.
    const int fd = openat(m_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ELOOP)
            return errno;
        untrusted = true;
        return 0;
    }
    struct stat status;
    if (fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    if (S_ISDIR(status.st_mode)) {
        ::close(fd);
        return EISDIR;
    }
    if (!S_ISREG(status.st_mode) || !IsUserOrRoot(status.st_uid) || OthersCanWrite(status)) {
        ::close(fd);
        untrusted = true;
        return 0;
    }
    return ReadAndClose(fd, out);
}

void NoticeUntrustedSettingsFile(const std::string& path)
{
    NoticeOnce(path,
        "設定ファイル %s は他のユーザーが置いたか書き換えられるファイルのため、読み込まずに既定の"
        "設定を使います。");
}

void NoticeUntrustedSettingsFolder(const std::string& path)
{
    NoticeOnce(path,
        "設定フォルダ %s は他のユーザーのものか他のユーザーも書き込めるため、そこにある設定を"
        "読み込まず、設定の保存もしません。");
}

void NoticeSettings(const CString& text)
{
    const RegistryNoticeHook hook = g_noticeHook.Get();
    if (hook)
        hook(text);
    else
        std::fprintf(stderr, "%s\n", Cp932ToUtf8(text.Str()).c_str());
}

RegistryNoticeHook SetRegistryNoticeHook(RegistryNoticeHook hook)
{
    return g_noticeHook.Set(std::move(hook));
}
