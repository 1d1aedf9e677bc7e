#include "platform/settings/SettingsFileIo.h"

#include "platform/errors/WinError.h"
#include "platform/process/HookSlot.h"
#include "platform/settings/FolderModes.h"
#include "platform/settings/KeptSettingsFiles.h"
#include "platform/settings/RegistryStore.h"
#include "platform/settings/UsersLinkChain.h"
#include "platform/text/CodePage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <map>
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

// Whether a user other than `user` has the group as their primary group:
// such a user is in the group without being named among its members.
bool IsAnotherUsersPrimaryGroup(gid_t group, uid_t user)
{
    // The walk through the user database has one position in the process.
    static std::mutex walk;
    std::lock_guard<std::mutex> hold(walk);
    std::vector<char> buffer(65536);
    struct passwd entry;
    struct passwd* found = nullptr;
    bool shared = false;
    setpwent();
    for (;;) {
        const int error = getpwent_r(&entry, buffer.data(), buffer.size(), &found);
        if (error == ENOENT)
            break;
        // An entry that could not be read may be anyone's.
        if (error != 0 || !found) {
            shared = true;
            break;
        }
        if (found->pw_gid == group && found->pw_uid != user) {
            shared = true;
            break;
        }
    }
    endpwent();
    return shared;
}

// The user's own group where each user has a group of their own, named
// after them, that no other user is in, as a member or as their primary
// group: a umask of 002 gives such a group the write permission of the
// user's new files and folders, and that lets no other user in.
bool JudgeUsersOwnGroup(gid_t group)
{
    std::vector<char> buffer(16384);
    struct passwd user;
    struct passwd* foundUser = nullptr;
    if (getpwuid_r(geteuid(), &user, buffer.data(), buffer.size(), &foundUser) != 0 || !foundUser
        || user.pw_gid != group || !user.pw_name)
        return false;
    const std::string name = user.pw_name;
    const uid_t uid = user.pw_uid;
    struct group entry;
    struct group* foundGroup = nullptr;
    if (getgrgid_r(group, &entry, buffer.data(), buffer.size(), &foundGroup) != 0 || !foundGroup
        || !entry.gr_name || name != entry.gr_name)
        return false;
    for (char** member = entry.gr_mem; member && *member; ++member) {
        if (name != *member)
            return false;
    }
    return !IsAnotherUsersPrimaryGroup(group, uid);
}

// Judged once a group for the run: a start reads hundreds of settings, and
// the judgement walks the whole user database, which may be a network's.
bool IsUsersOwnGroup(gid_t group)
{
    static std::mutex guard;
    static std::map<gid_t, bool> judged;
    std::lock_guard<std::mutex> hold(guard);
    const auto known = judged.find(group);
    if (known != judged.end())
        return known->second;
    return judged[group] = JudgeUsersOwnGroup(group);
}

bool OthersCanWrite(const struct stat& status)
{
    if (status.st_mode & S_IWOTH)
        return true;
    return (status.st_mode & S_IWGRP) && !IsUsersOwnGroup(status.st_gid);
}

// Of a folder: another user may open what is in it.
bool OthersCanEnter(const struct stat& status)
{
    if (status.st_mode & S_IXOTH)
        return true;
    return (status.st_mode & S_IXGRP) && !IsUsersOwnGroup(status.st_gid);
}

// A file of the user's own (not root's, for another user: that is not
// theirs to close) that another user can write.
bool IsUsersLooseFile(const struct stat& status)
{
    return S_ISREG(status.st_mode) && status.st_uid == geteuid() && OthersCanWrite(status);
}

// What an entry that is not a readable file of the user's is, by its status.
SettingsEntry JudgeOtherEntry(const struct stat& status)
{
    if (S_ISDIR(status.st_mode))
        return SettingsEntry::Folder;
    if (!IsUserOrRoot(status.st_uid) || OthersCanWrite(status))
        return SettingsEntry::Untrusted;
    return SettingsEntry::NotAFile;
}

// The judgement of an open file: SettingsEntry::File when the user may take
// it for settings.
SettingsEntry JudgeOpenFile(const struct stat& status)
{
    if (S_ISREG(status.st_mode) && IsUserOrRoot(status.st_uid) && !OthersCanWrite(status))
        return SettingsEntry::File;
    return JudgeOtherEntry(status);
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

int ReadWholeFile(const std::string& path, std::string& out)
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

CSettingsFolder::CSettingsFolder(const std::string& path, FolderLink links)
    : m_path(path)
{
    if (links == FolderLink::Follow) {
        m_fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            m_errno = errno;
        return;
    }
    m_fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd >= 0)
        return;
    m_errno = errno;
    // A link gives ENOTDIR, or ELOOP without O_DIRECTORY's check.
    if (m_errno != ENOTDIR && m_errno != ELOOP)
        return;
    const std::size_t slash = path.find_last_of('/');
    const std::string above = slash == std::string::npos ? std::string(".")
        : slash == 0                                     ? std::string("/")
                                                         : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const int parent = ::open(above.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return;
    struct stat link;
    struct stat parentStatus;
    if (fstatat(parent, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)) {
        // Where others can write the folder above, the link may be theirs
        // by the time it is followed.
        if (IsUserOrRoot(link.st_uid) && fstat(parent, &parentStatus) == 0
            && IsUserOrRoot(parentStatus.st_uid) && !OthersCanWrite(parentStatus)) {
            m_fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            m_errno = m_fd < 0 ? errno : 0;
        } else {
            m_refusedLink = true;
            m_errno = EACCES;
        }
    } else if (fstatat(parent, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0
        && !S_ISDIR(link.st_mode)) {
        m_notAFolder = true;
    }
    ::close(parent);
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
        && (!OthersCanWrite(status) || IsUsersModelessMount(status));
}

bool CSettingsFolder::IsClosedToOthers() const
{
    struct stat status;
    return m_fd >= 0 && fstat(m_fd, &status) == 0 && IsUserOrRoot(status.st_uid)
        && (!OthersCanEnter(status) || IsUsersModelessMount(status));
}

bool CSettingsFolder::IsUsersAlone() const
{
    struct stat status;
    return m_fd >= 0 && fstat(m_fd, &status) == 0 && S_ISDIR(status.st_mode)
        && status.st_uid == geteuid()
        && ((status.st_mode & 077) == 0 || IsUsersModelessMount(status));
}

bool CSettingsFolder::IsUsersModelessMount(const struct stat& status) const
{
    // Every file and folder there shows the owner the mount was given: the
    // user's, on a mount of the user's own.
    return status.st_uid == geteuid() && !KeepsUnixModes(m_fd);
}

bool CSettingsFolder::MakePrivate()
{
    struct stat status;
    if (m_fd < 0 || fstat(m_fd, &status) != 0 || status.st_uid != geteuid())
        return false;
    // The program makes this folder for the user alone; someone opened it.
    if ((status.st_mode & 077) != 0 && !IsUsersModelessMount(status)) {
        // Closed before the user's files in it are moved aside: while
        // others can still enter, one of them could move a file of the
        // user's that they can write back under a settings name.
        if (fchmod(m_fd, status.st_mode & 07700) != 0)
            return false;
        if (OthersCanEnter(status) && !KeepRefusedFiles(m_fd, m_path, IsUsersLooseFile)) {
            // In a closed folder what was not kept would pass for the
            // user's own settings: the folder stays as it was, refused.
            (void)fchmod(m_fd, status.st_mode & 07777);
            return false;
        }
    }
    return IsUsersAlone();
}

SettingsEntry CSettingsFolder::JudgeLooseFile(
    const std::string& name, int fd, const struct stat& status) const
{
    // A second name elsewhere could be in a folder that others can enter.
    if (status.st_nlink == 1 && IsClosedToOthers()) {
        // Made under a permissive umask, say: closed now. A file system
        // without modes, or one mounted read-only, keeps the mode it shows,
        // and the file is read all the same.
        (void)fchmod(fd, 0600);
        return SettingsEntry::File;
    }
    return KeepRefusedFile(m_fd, m_path, name, fd, status) == 0 ? SettingsEntry::KeptAside
                                                                : SettingsEntry::NotKept;
}

int CSettingsFolder::ReadTrustedFile(
    const std::string& name, std::string& out, SettingsEntry& entry) const
{
    out.clear();
    entry = SettingsEntry::Missing;
    struct stat status;
    if (fstatat(m_fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    SettingsEntry found = SettingsEntry::File;
    if (S_ISLNK(status.st_mode)) {
        // Only the user can have put a link of theirs in a folder that no
        // one else can write: one into a folder of dotfiles, say.
        if (!IsUserOrRoot(status.st_uid) || !IsPrivate()) {
            entry = SettingsEntry::Untrusted;
            return 0;
        }
        found = SettingsEntry::OwnLink;
    } else if (!S_ISREG(status.st_mode)) {
        entry = JudgeOtherEntry(status);
        return 0;
    } else {
        flags |= O_NOFOLLOW;
    }
    // Not blocking: a pipe at the name, or where a link leads, would hold
    // the open.
    int fd = -1;
    int error = 0;
    if (found == SettingsEntry::OwnLink) {
        LinkChainEnd end = LinkChainEnd::Failed;
        error = OpenThroughUsersLinks(m_fd, name, flags, fd, end);
        if (end == LinkChainEnd::Refused) {
            entry = SettingsEntry::Untrusted;
            return 0;
        }
    } else {
        fd = openat(m_fd, name.c_str(), flags);
        error = fd < 0 ? errno : 0;
    }
    if (fd < 0) {
        if (found == SettingsEntry::OwnLink) {
            // A link that leads nowhere reads as no settings; one to a
            // socket, which does not open, as no file.
            if (error == ENXIO) {
                entry = SettingsEntry::NotAFile;
                return 0;
            }
            if (error == ENOENT)
                entry = found;
            return error;
        }
        // The entry was replaced meanwhile: by a link, or by a socket.
        if (error != ELOOP && error != ENXIO)
            return error;
        entry = SettingsEntry::Untrusted;
        return 0;
    }
    if (fstat(fd, &status) != 0) {
        error = errno;
        ::close(fd);
        return error;
    }
    entry = JudgeOpenFile(status);
    if (found == SettingsEntry::File && IsUsersLooseFile(status)) {
        entry = JudgeLooseFile(name, fd, status);
        if (entry != SettingsEntry::File) {
            ::close(fd);
            return 0;
        }
    }
    if (entry != SettingsEntry::File) {
        ::close(fd);
        // A write replaces a link, whatever it leads to.
        if (found == SettingsEntry::OwnLink && entry == SettingsEntry::Folder)
            entry = SettingsEntry::NotAFile;
        return 0;
    }
    entry = found;
    return ReadAndClose(fd, out);
}

int TakeUsersSettingsFolder(MissingFolder missing, std::unique_ptr<CSettingsFolder>& folder)
{
    folder.reset();
    const std::string path = CRegistryStore::GetFolderPath();
    if (path.empty())
        return ENOENT;
    if (missing == MissingFolder::Make) {
        // Something else in the folder's place is named to the user below.
        const int error = MakeSettingsFolders(path);
        if (error != 0 && error != ENOTDIR)
            return error;
    }
    folder = std::make_unique<CSettingsFolder>(path, FolderLink::OnlyTheUsers);
    if (!folder->IsOpen()) {
        if (folder->IsRefusedLink())
            NoticeOnce(path,
                "設定フォルダ %s は他のユーザーが置いたかもしれないシンボリックリンクのため、"
                "その先にある設定を読み込まず、設定の保存もしません。");
        if (folder->IsNotAFolder())
            NoticeOnce(path,
                "設定フォルダ %s の場所にフォルダではないファイルがあるため、設定を読み込まず、"
                "設定の保存もしません。そのファイルを別の場所へ移すと保存できるようになります。");
        return folder->GetErrno();
    }
    if (!folder->MakePrivate()) {
        NoticeOnce(path,
            "設定フォルダ %s は他のユーザーのものか他のユーザーも書き込めるため、そこにある設定を"
            "読み込まず、設定の保存もしません。");
        return EACCES;
    }
    return 0;
}

int ReadSettingsFile(
    const CSettingsFolder& folder, const std::string& path, std::string& out, SettingsEntry& entry)
{
    const int error = folder.ReadTrustedFile(path.substr(path.rfind('/') + 1), out, entry);
    NoticeSettingsEntry(path, entry);
    return error;
}

void NoticeSettingsEntry(const std::string& path, SettingsEntry entry)
{
    switch (entry) {
    case SettingsEntry::Missing:
    case SettingsEntry::File:
    case SettingsEntry::KeptAside:
        break;
    case SettingsEntry::OwnLink:
        // Said when the link is read, since the editor's settings are
        // written as it ends, when no window is left to tell the user.
        NoticeOnce(path,
            "設定ファイル %s はシンボリックリンクです。設定はリンク先から読み込みましたが、"
            "保存するときはリンク先を書き換えずに、リンクを同じ設定を持つ通常のファイルに"
            "置き換えます。");
        break;
    case SettingsEntry::Untrusted:
        NoticeOnce(path,
            "設定ファイル %s は他のユーザーが置いたか書き換えられるファイルのため、読み込まずに"
            "既定の設定を使います。");
        break;
    case SettingsEntry::NotAFile:
        NoticeOnce(path,
            "設定ファイル %s は通常のファイルではないため、読み込まずに既定の設定を使います。"
            "設定を保存するときに通常のファイルに置き換えます。");
        break;
    case SettingsEntry::Folder:
        NoticeOnce(path,
            "設定ファイル %s の場所にフォルダがあるため、設定を読み込めず、保存もできません。"
            "フォルダを別の場所へ移すと保存できるようになります。");
        break;
    case SettingsEntry::NotKept:
        NoticeOnce(path,
            "設定ファイル %s は他のユーザーも書き換えられるファイルのため読み込みません。"
            "別の名前に移して残すことができなかったため、設定の保存もしません。");
        break;
    }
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
