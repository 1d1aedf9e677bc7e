// File steps shared by the registry, the INI files and the settings lock:
// whole-file reads, folder creation for the configuration folder, taking the
// user's settings folder, and the checks that keep a file another user could
// have put or changed out of the settings.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <memory>
#include <string>
#include <sys/stat.h>

// Reads the whole file (a file-system path), whoever put it there: an INI
// file a caller named, not one of the program's settings (ReadSettingsFile).
// The errno of a failure, 0 on success.
int ReadWholeFile(const std::string& path, std::string& out);
// Creates the folder and the missing folders above it with mode 0700; the
// errno of a failure, 0 when the folder exists.
int MakeSettingsFolders(const std::string& path);

// How a link in place of a settings folder is taken.
enum class FolderLink
{
    // Followed wherever it leads: the folder of an INI file the program was
    // given by name.
    Follow,
    // Followed only where no one but the user could have put it there: a
    // link of the user's own in a folder that others cannot write. Another
    // user's link would lead the user's settings, and the permissions the
    // program sets on their folder, to any folder of the user's.
    OnlyTheUsers,
};

// What a judged read (CSettingsFolder::ReadTrustedFile) found under a
// settings file's name. One rule: a settings file is read only when it is
// a regular file of the user's (or root's) with one name, which no one else
// can write, in a folder of the user's (or root's) that no one else can
// write, the whole way along the user's own links, judged by the owner and
// mode the file system shows (FileOwners.h).
enum class SettingsEntry
{
    // Nothing.
    Missing,
    // A file by the rule.
    File,
    // A link of the user's own, in a folder only the user can write, that
    // leads by the rule to such a file: it is read through; a write
    // replaces the link with a file.
    OwnLink,
    // A link or an entry that is no file, which another user put there or
    // can change, or a link that leads to anything but a file by the rule
    // (also through too many links, or a loop of them): not read, and a
    // write replaces the link, never what it leads to.
    Untrusted,
    // An entry of the user's own that is no regular file (a pipe, a socket,
    // a link to a folder).
    NotAFile,
    // A folder, whoever's: no write can replace it, and none deletes it.
    Folder,
    // A regular file that is not one by the rule: it was not read and was
    // moved aside as it was (KeptSettingsFiles.h), so the name is free for
    // a write.
    KeptAside,
    // Such a file that could not be moved aside: neither read nor replaced.
    NotKept,
    // The folder is another user's, or others can write it: nothing in it
    // is read or written.
    OpenFolder,
};

// Whether the caller already holds the user's settings lock
// (SettingsLock.h), under which a refused file is moved aside.
enum class SettingsLocking
{
    Take,
    Held,
};

// A folder that holds settings, held open from the moment it is judged, so
// that the folder checked is the one read and written whatever becomes of
// its path. Another user who can add or rename entries in it could plant a
// file of settings there, or a link under a settings file's name that a
// write would follow to one of this user's files.
class CSettingsFolder
{
public:
    // Opens the folder (a file-system path).
    explicit CSettingsFolder(const std::string& path, FolderLink links = FolderLink::Follow);
    ~CSettingsFolder();
    CSettingsFolder(const CSettingsFolder&) = delete;
    CSettingsFolder& operator=(const CSettingsFolder&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // The path it was opened from.
    const std::string& GetPath() const { return m_path; }
    // The errno of a failure to open, 0 when open.
    int GetErrno() const { return m_errno; }
    int GetDescriptor() const { return m_fd; }
    // The open failed because a link stood in the folder's place that
    // FolderLink::OnlyTheUsers does not follow.
    bool IsRefusedLink() const { return m_refusedLink; }
    // The open failed because something that is no folder (a file, a pipe)
    // stands in the folder's place.
    bool IsNotAFolder() const { return m_notAFolder; }

    // The user's (or root's), and only they can add, remove or rename its
    // entries, by the mode it shows.
    bool IsPrivate() const;
    // Closes a folder of the user's own that others can enter or write to
    // them (mode 0700, through the held folder), since it holds the
    // password key, before anything in it is looked at; it is never opened
    // again, whatever happens after. Where the change fails or does nothing
    // (a file system that keeps no modes) the folder is judged by the mode
    // it shows. Whether it is the user's own and private now.
    bool MakePrivate();

    // Reads the whole file of that name by the rule (SettingsEntry), which
    // `entry` says was found: only a file or an own link is read; for
    // anything else `out` is empty and the result 0, and a regular file
    // that is not one by the rule is moved aside under the settings lock,
    // taken unless `locking` says it is held. ENOENT when there is nothing,
    // or when an own link leads nowhere.
    int ReadTrustedFile(const std::string& name, std::string& out, SettingsEntry& entry,
        SettingsLocking locking) const;

private:
    std::string m_path;
    int m_fd = -1;
    int m_errno = 0;
    bool m_refusedLink = false;
    bool m_notAFolder = false;
};

// Whether taking the user's settings folder makes it when it is missing: a
// write does, a read leaves it missing.
enum class MissingFolder
{
    Leave,
    Make,
};

// Takes the user's own settings folder (the registry's,
// CRegistryStore::GetFolderPath), opened into `folder` with
// FolderLink::OnlyTheUsers, for reading and writing settings: it is made
// private (CSettingsFolder::MakePrivate). The errno of a failure (ENOENT
// when no folder is known), 0 when `folder` may be used; a folder that
// cannot be used is named to the user once.
int TakeUsersSettingsFolder(MissingFolder missing, std::unique_ptr<CSettingsFolder>& folder);

// Reads the settings file at `path`, which lies directly in the held
// `folder`, by the rule of every settings file
// (CSettingsFolder::ReadTrustedFile, whose result and `entry` it gives), and
// tells the user of what stands under its name (NoticeSettingsEntry), so
// that nothing another user put there is ever taken for the user's settings
// without a word.
int ReadSettingsFile(const CSettingsFolder& folder, const std::string& path, std::string& out,
    SettingsEntry& entry, SettingsLocking locking);

// Tells the user, once for each file and each kind of entry, why what stands
// under a settings file's name (`path`) is not read or cannot be replaced,
// or that an own link, which was read, will be replaced by a file; nothing
// for a file, nor for one kept aside (KeptSettingsFiles.h told already).
// Through the registry's notice hook (RegistryStore.h).
void NoticeSettingsEntry(const std::string& path, SettingsEntry entry);
// Any other notice of the settings files.
void NoticeSettings(const CString& text);
// The notice of `format`, with the file or folder `path` in it, said once:
// not at each of the hundreds of reads or writes a start or an end makes.
void NoticeSettingsOnce(const std::string& path, const char* format);
