#include "platform/settings/SettingsFileIo.h"

#include "platform/errors/WinError.h"
#include "platform/process/HookSlot.h"
#include "platform/settings/FileOwners.h"
#include "platform/settings/KeptSettingsFiles.h"
#include "platform/settings/RegistryStore.h"
#include "platform/settings/UsersLinkChain.h"
#include "platform/text/CodePage.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

// A file the user may take for settings: their own (or root's), with one
// name (another could be in a folder others can write), which no one else
// can write. One replaced by a write since it was opened has no name left.
// `status` is that of the open `fd`.
bool IsSettingsFile(int fd, const struct stat& status)
{
    return S_ISREG(status.st_mode) && IsUserOrRoot(status.st_uid) && status.st_nlink <= 1
        && !OthersCanWrite(fd, status);
}

// What an entry that is no regular file is, by its status.
SettingsEntry JudgeOtherEntry(const struct stat& status)
{
    if (S_ISDIR(status.st_mode))
        return SettingsEntry::Folder;
    if (!IsUserOrRoot(status.st_uid) || ModeLetsOthersWrite(status))
        return SettingsEntry::Untrusted;
    return SettingsEntry::NotAFile;
}

// Opens the user's own link `name` in the held `folder` and judges what it
// leads to: SettingsEntry::OwnLink, with `fd` holding the file, when it
// leads to a file by the rule.
int OpenOwnLink(int folder, const std::string& name, int& fd, SettingsEntry& entry)
{
    LinkChainEnd end = LinkChainEnd::Failed;
    // Not blocking: a pipe where the link leads would hold the open.
    int error = OpenThroughUsersLinks(folder, name, O_RDONLY | O_NONBLOCK, fd, end);
    if (end == LinkChainEnd::Refused) {
        entry = SettingsEntry::Untrusted;
        return 0;
    }
    if (fd < 0) {
        // A link that leads nowhere reads as no settings; one to a socket,
        // which does not open, as no file.
        if (error == ENXIO) {
            entry = SettingsEntry::NotAFile;
            return 0;
        }
        if (error == ENOENT)
            entry = SettingsEntry::OwnLink;
        return error;
    }
    struct stat status;
    if (fstat(fd, &status) != 0) {
        error = errno;
        ::close(fd);
        fd = -1;
        return error;
    }
    if (IsSettingsFile(fd, status)) {
        entry = SettingsEntry::OwnLink;
        return 0;
    }
    ::close(fd);
    fd = -1;
    // A write replaces a link, whatever it leads to: a folder too.
    entry = S_ISREG(status.st_mode) ? SettingsEntry::Untrusted : JudgeOtherEntry(status);
    if (entry == SettingsEntry::Folder)
        entry = SettingsEntry::NotAFile;
    return 0;
}

} // namespace

void NoticeSettingsOnce(const std::string& path, const char* format)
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
    if (fstatat(parent, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)) {
        // Where others can write the folder above, the link may be theirs
        // by the time it is followed.
        if (IsUserOrRoot(link.st_uid) && IsPrivateFolder(parent)) {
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
    return m_fd >= 0 && IsPrivateFolder(m_fd);
}

bool CSettingsFolder::MakePrivate()
{
    struct stat status;
    if (m_fd < 0 || fstat(m_fd, &status) != 0 || status.st_uid != geteuid())
        return false;
    // The program makes this folder for the user alone; someone opened it.
    // A file system that keeps no modes refuses the change or ignores it:
    // the folder is what it shows.
    if ((status.st_mode & 077) != 0)
        (void)fchmod(m_fd, status.st_mode & 07700);
    return IsPrivate();
}

int CSettingsFolder::ReadTrustedFile(
    const std::string& name, std::string& out, SettingsEntry& entry, SettingsLocking locking) const
{
    out.clear();
    entry = SettingsEntry::Missing;
    if (!IsPrivate()) {
        entry = SettingsEntry::OpenFolder;
        return 0;
    }
    // Another process of the user's may move a refused file aside and
    // write a new one meanwhile: what took its name is judged again.
    for (int judgement = 0; judgement < 3; ++judgement) {
        entry = SettingsEntry::Missing;
        struct stat status;
        if (fstatat(m_fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno;
        int fd = -1;
        if (S_ISLNK(status.st_mode)) {
            // Only the user can have put a link of theirs in a folder that
            // no one else can write: one into a folder of dotfiles, say.
            if (!IsUserOrRoot(status.st_uid)) {
                entry = SettingsEntry::Untrusted;
                return 0;
            }
            const int error = OpenOwnLink(m_fd, name, fd, entry);
            if (fd < 0)
                return error;
            return ReadAndClose(fd, out);
        }
        if (!S_ISREG(status.st_mode)) {
            entry = JudgeOtherEntry(status);
            return 0;
        }
        // Not blocking: a pipe put in its place meanwhile would hold the open.
        fd = openat(m_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            // The entry was replaced meanwhile: by a link, or by a socket.
            if (errno != ELOOP && errno != ENXIO)
                return errno;
            entry = SettingsEntry::Untrusted;
            return 0;
        }
        if (fstat(fd, &status) != 0) {
            const int error = errno;
            ::close(fd);
            return error;
        }
        if (IsSettingsFile(fd, status)) {
            entry = SettingsEntry::File;
            return ReadAndClose(fd, out);
        }
        ::close(fd);
        if (!S_ISREG(status.st_mode)) {
            entry = JudgeOtherEntry(status);
            return 0;
        }
        switch (KeepRefusedFile(m_fd, m_path, name, status, locking)) {
        case KeptFile::Kept:
            entry = SettingsEntry::KeptAside;
            return 0;
        case KeptFile::NotKept:
            entry = SettingsEntry::NotKept;
            return 0;
        case KeptFile::Gone:
            break;
        }
    }
    entry = SettingsEntry::NotKept;
    return 0;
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
            NoticeSettingsOnce(path,
                "設定フォルダ %s は他のユーザーが置いたかもしれないシンボリックリンクのため、"
                "その先にある設定を読み込まず、設定の保存もしません。");
        if (folder->IsNotAFolder())
            NoticeSettingsOnce(path,
                "設定フォルダ %s の場所にフォルダではないファイルがあるため、設定を読み込まず、"
                "設定の保存もしません。そのファイルを別の場所へ移すと保存できるようになります。");
        return folder->GetErrno();
    }
    if (!folder->MakePrivate()) {
        NoticeSettingsOnce(path,
            "設定フォルダ %s は他のユーザーのものか他のユーザーも書き込めるため、そこにある設定を"
            "読み込まず、設定の保存もしません。");
        return EACCES;
    }
    return 0;
}

int ReadSettingsFile(const CSettingsFolder& folder, const std::string& path, std::string& out,
    SettingsEntry& entry, SettingsLocking locking)
{
    const int error = folder.ReadTrustedFile(path.substr(path.rfind('/') + 1), out, entry, locking);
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
        NoticeSettingsOnce(path,
            "設定ファイル %s はシンボリックリンクです。設定はリンク先から読み込みましたが、"
            "保存するときはリンク先を書き換えずに、リンクを同じ設定を持つ通常のファイルに"
            "置き換えます。");
        break;
    case SettingsEntry::Untrusted:
        NoticeSettingsOnce(path,
            "設定ファイル %s は自分だけが書き換えられるファイルであることを確かめられない"
            "（他のユーザーが置いたか書き換えられるかもしれないか、リンクが多すぎるかループして"
            "いる）ため、読み込まずに既定の設定を使います。設定を保存するときは、その先にある"
            "ものを書き換えずに、この名前を自分だけが書き込める通常のファイルに置き換えます。");
        break;
    case SettingsEntry::NotAFile:
        NoticeSettingsOnce(path,
            "設定ファイル %s は通常のファイルではないため、読み込まずに既定の設定を使います。"
            "設定を保存するときに通常のファイルに置き換えます。");
        break;
    case SettingsEntry::Folder:
        NoticeSettingsOnce(path,
            "設定ファイル %s の場所にフォルダがあるため、設定を読み込めず、保存もできません。"
            "フォルダを別の場所へ移すと保存できるようになります。");
        break;
    case SettingsEntry::NotKept:
        NoticeSettingsOnce(path,
            "設定ファイル %s は自分だけが書き換えられるファイルであることを確かめられない"
            "（他のユーザーが置いたか書き換えられるかもしれない）ため読み込みません。別の名前に"
            "移して残すことができなかったため、設定の保存もしません。");
        break;
    case SettingsEntry::OpenFolder:
        NoticeSettingsOnce(path,
            "設定ファイル %s のあるフォルダは他のユーザーのものか他のユーザーも書き込めるため、"
            "その設定を読み込まず、設定の保存もしません。");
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
