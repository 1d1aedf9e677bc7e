#include "platform/settings/KeptSettingsFiles.h"

#include "platform/settings/SettingsLock.h"
#include "platform/text/CodePage.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>

namespace {

const char kKeptSuffix[] = ".refused";
// How many kept copies of one name there may be.
constexpr int kMostKept = 99;

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string KeptName(const std::string& name, int number)
{
    return name + kKeptSuffix + (number > 1 ? "." + std::to_string(number) : std::string());
}

// Renames without replacing: a kept copy from before, or anything else
// under the new name, stays. Where the file system renames only plainly
// (NFS, FUSE), the name is looked at first: under the lock, in a folder
// only the user can write, nothing else can take it in between.
int RenameAside(int folder, const std::string& from, const std::string& to)
{
    if (renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    struct stat taken;
    if (fstatat(folder, to.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
}

// A path as a shell command line takes it, whatever it holds.
std::string ShellQuoted(const std::string& path)
{
    std::string quoted = "'";
    for (const char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The kept name another process moved the file to, or "".
std::string FindKept(int folder, const std::string& name, const struct stat& judged)
{
    for (int number = 1; number <= kMostKept; ++number) {
        struct stat kept;
        if (fstatat(folder, KeptName(name, number).c_str(), &kept, AT_SYMLINK_NOFOLLOW) == 0
            && SameFile(kept, judged))
            return KeptName(name, number);
    }
    return std::string();
}

} // namespace

KeptFile KeepRefusedFile(int folder, const std::string& folderPath, const std::string& name,
    const struct stat& judged, SettingsLocking locking)
{
    // The user's processes replace and keep settings files only under the
    // lock: what stands under the name now stays there until this is done.
    std::unique_ptr<CSettingsLock> lock;
    if (locking == SettingsLocking::Take) {
        lock = std::make_unique<CSettingsLock>();
        if (!lock->IsLocked())
            return KeptFile::NotKept;
    }
    std::string kept;
    struct stat named;
    if (fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && SameFile(named, judged)) {
        int error = EEXIST;
        for (int number = 1; number <= kMostKept && error == EEXIST; ++number) {
            kept = KeptName(name, number);
            error = RenameAside(folder, name, kept);
        }
        if (error != 0)
            return KeptFile::NotKept;
    } else {
        // Another process of the user's kept it first: its user was told,
        // and so is this one's.
        kept = FindKept(folder, name, judged);
        if (kept.empty())
            return KeptFile::Gone;
    }
    const std::string file = folderPath + "/" + name;
    const std::string copy = folderPath + "/" + kept;
    CString text;
    // Taken back as a new file: the kept one may still be open for writing
    // in another user's process, whatever its mode becomes.
    text.Format(
        "設定ファイル %s は自分だけが書き換えられるファイルであることを確かめられない"
        "（他のユーザーが置いたか書き換えられるかもしれない）ため、読み込まずに既定の設定を"
        "使います。元のファイルは所有者とアクセス権をそのままに %s に移して残しました。"
        "自分の設定であれば、中身を確かめてから「install -m 600 %s %s」で自分だけが書き込める"
        "新しいファイルとして元の名前に写すと使われます（名前を戻すだけでは、前にそのファイル"
        "を開いた他のユーザーが書き込み続けられます）。",
        FromFileSystemPath(file).GetString(), FromFileSystemPath(copy).GetString(),
        FromFileSystemPath(ShellQuoted(copy)).GetString(),
        FromFileSystemPath(ShellQuoted(file)).GetString());
    NoticeSettings(text);
    return KeptFile::Kept;
}
