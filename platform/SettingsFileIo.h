// File steps shared by the registry and the INI files: whole-file reads,
// folder creation for the configuration folder, and the checks that keep a
// file another user could have put or changed out of the settings.
#pragma once

#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <string>

// Reads the whole file (a file-system path); the errno of a failure, 0 on success.
int ReadSettingsFile(const std::string& path, std::string& out);
// Creates the folder and the missing folders above it with mode 0700; the
// errno of a failure, 0 when the folder exists.
int MakeSettingsFolders(const std::string& path);

// A folder that holds settings, held open from the moment it is judged, so
// that the folder checked is the one read and written whatever becomes of
// its path. Another user who can add or rename entries in it could plant a
// file of settings there, or a link under a settings file's name that a
// write would follow to one of this user's files.
class CSettingsFolder
{
public:
    // Opens the folder (a file-system path); a link to it is followed, and
    // the folder it leads to is the one judged.
    explicit CSettingsFolder(const std::string& path);
    ~CSettingsFolder();
    CSettingsFolder(const CSettingsFolder&) = delete;
    CSettingsFolder& operator=(const CSettingsFolder&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // The errno of a failure to open, 0 when open.
    int GetErrno() const { return m_errno; }
    int GetDescriptor() const { return m_fd; }

    // Only the user (and root) can add, remove or rename its entries.
    bool IsPrivate() const;
    // The same, after taking the write permission of its group and others
    // from a folder of the user's own; false for a folder another user owns
    // or that others can still write.
    bool MakePrivate();

    // Reads the whole file of that name, following a link. The errno of a
    // failure (ENOENT when there is none), 0 on success.
    int ReadFile(const std::string& name, std::string& out) const;
    // The same, never through a link: a link, anything but a regular file,
    // or a file that someone other than the user or root owns or that others
    // can write is not read; `untrusted` is then set, `out` is empty and the
    // result is 0. A folder of the name gives EISDIR.
    int ReadTrustedFile(const std::string& name, std::string& out, bool& untrusted) const;

private:
    int m_fd = -1;
    int m_errno = 0;
};

// Tells the user, once for each file or folder, that the settings there are
// not used: through the registry's notice hook (RegistryStore.h).
void NoticeUntrustedSettingsFile(const std::string& path);
void NoticeUntrustedSettingsFolder(const std::string& path);
// Any other notice of the settings files.
void NoticeSettings(const CString& text);
