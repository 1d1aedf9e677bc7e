#include "platform/settings/KeptSettingsFiles.h"

#include "platform/settings/SettingsFileIo.h"
#include "platform/text/CodePage.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

const char kKeptSuffix[] = ".refused";

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Renames without replacing: a kept copy from before, or anything else
// under the new name, stays.
int RenameAside(int folder, const std::string& from, const std::string& to)
{
    return renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

} // namespace

int KeepRefusedFile(int folder, const std::string& folderPath, const std::string& name, int fd,
    const struct stat& judged)
{
    // Others could have the file open still; what it holds from now on is
    // the user's alone.
    if (fchmod(fd, 0600) != 0)
        return errno;
    std::string kept;
    int error = EEXIST;
    for (int number = 1; number < 100 && error == EEXIST; ++number) {
        kept = name + kKeptSuffix + (number > 1 ? "." + std::to_string(number) : std::string());
        error = RenameAside(folder, name, kept);
    }
    if (error == ENOENT)
        return 0;
    if (error != 0) {
        // Left in its place it must still read as refused: at 0600 it
        // would pass for the user's own settings.
        (void)fchmod(fd, judged.st_mode & 07777);
        return error;
    }
    struct stat moved;
    if (fstatat(folder, kept.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0
        && !SameFile(moved, judged)) {
        // Another process kept the file first and a new one took its name.
        RenameAside(folder, kept, name);
        return 0;
    }
    CString text;
    text.Format(
        "設定ファイル %s は他のユーザーも書き換えられるファイルだったため、読み込まずに既定の"
        "設定を使います。元のファイルは %s に移して残しました。",
        FromFileSystemPath(folderPath + "/" + name).GetString(),
        FromFileSystemPath(folderPath + "/" + kept).GetString());
    NoticeSettings(text);
    return 0;
}

bool KeepRefusedFiles(int folder, const std::string& folderPath,
    const std::function<bool(const struct stat& status)>& refused)
{
    const int listed = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listed < 0 ? nullptr : fdopendir(listed);
    if (!entries) {
        if (listed >= 0)
            ::close(listed);
        return false;
    }
    std::vector<std::string> names;
    while (const struct dirent* entry = readdir(entries)) {
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    }
    closedir(entries);
    bool keptAll = true;
    for (const std::string& name : names) {
        // Not blocking: a pipe would hold the open.
        const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status;
        if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && refused(status)
            && KeepRefusedFile(folder, folderPath, name, fd, status) != 0) {
            NoticeSettingsEntry(folderPath + "/" + name, SettingsEntry::NotKept);
            keptAll = false;
        }
        ::close(fd);
    }
    return keptAll;
}
