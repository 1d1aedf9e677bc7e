// File steps shared by the registry and the INI files: whole-file reads,
// folder creation for the configuration folder, and the checks that keep a
// file another user could have put or changed out of the settings.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <string>

// Reads the whole file (a file-system path); the errno of a failure, 0 on success.
int ReadSettingsFile(const std::string& path, std::string& out);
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
// settings file's name.
enum class SettingsEntry
{
    // Nothing.
    Missing,
    // The user's own regular file, which no one else can write.
    File,
    // A link of the user's own, in a folder only the user can write, to such
    // a file: it is read through; a write replaces the link with a file.
    OwnLink,
    // Something another user put there or can change: a link or file of
    // theirs, a link in a folder others can write, a file others can write,
    // or a link to any of these.
    Untrusted,
    // An entry of the user's own that is no regular file (a pipe, a socket,
    // a link to a folder).
    NotAFile,
    // A folder, whoever's: no write can replace it, and none deletes it.
    Folder,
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
    // The errno of a failure to open, 0 when open.
    int GetErrno() const { return m_errno; }
    int GetDescriptor() const { return m_fd; }
    // The open failed because a link stood in the folder's place that
    // FolderLink::OnlyTheUsers does not follow.
    bool IsRefusedLink() const { return m_refusedLink; }

    // Only the user (and root) can add, remove or rename its entries.
    bool IsPrivate() const;
    // Makes the folder the user's alone: a folder of the user's own that
    // others can enter is closed to them (mode 0700, through the held
    // folder), since it holds the password key. False for a folder another
    // user owns, or one that could not be closed.
    bool MakePrivate();

    // Reads the whole file of that name, following a link. The errno of a
    // failure (ENOENT when there is none), 0 on success.
    int ReadFile(const std::string& name, std::string& out) const;
    // The same, judging what stands under the name first (`entry`): only a
    // file or an own link (SettingsEntry) is read; for anything else `out`
    // is empty and the result 0. ENOENT when there is nothing, or when an
    // own link leads nowhere.
    int ReadTrustedFile(const std::string& name, std::string& out, SettingsEntry& entry) const;

private:
    // The folder is the user's own and closed to everyone else: only the
    // user can even open it, so no one else can hold a lock in it.
    bool IsUsersAlone() const;

    int m_fd = -1;
    int m_errno = 0;
    bool m_refusedLink = false;
};

// Takes the user's own settings folder, `folder` opened from `path` with
// FolderLink::OnlyTheUsers, for reading and writing settings: it is made
// private (CSettingsFolder::MakePrivate). The errno of a failure, 0 when it
// may be used; a folder that cannot be used is named to the user once.
int TakeUsersSettingsFolder(CSettingsFolder& folder, const std::string& path);

// Tells the user, once for each file and each kind of entry, why what stands
// under a settings file's name (`path`) is not read or cannot be replaced,
// or that an own link, which was read, will be replaced by a file; nothing
// for a file. Through the registry's notice hook (RegistryStore.h).
void NoticeSettingsEntry(const std::string& path, SettingsEntry entry);
// Any other notice of the settings files.
void NoticeSettings(const CString& text);
