// A folder that this process makes for itself in a place other users share
// (the system's temporary folder): a fresh name that nobody can foresee, mode
// 0700, held open from the moment it was made and checked. Files go in only
// through the held folder and are created anew, never through a link, so a
// folder or a link that someone planted under a name this process might use
// is never written to.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <cstddef>
#include <memory>
#include <mutex>

class CPrivateFolder
{
public:
    CPrivateFolder() = default;
    // Closes the folder; it stays on disk (Remove deletes it).
    ~CPrivateFolder();
    CPrivateFolder(const CPrivateFolder&) = delete;
    CPrivateFolder& operator=(const CPrivateFolder&) = delete;

    // Makes the folder "<prefix>XXXXXX" (the X's random) with mode 0700 and
    // holds it; `prefix` is an absolute code page 932 path whose folder
    // exists. FALSE, with the Windows error set, when it cannot be made or is
    // not this user's private folder once made; a folder held before stays.
    BOOL Create(const CString& prefix);
    BOOL IsOpen() const;
    // The folder's path with a trailing '/'; empty when none is held.
    CString GetPath() const;

    // Writes a file of that name (one part, no '/') directly inside the held
    // folder with mode 0600: an entry of the name is removed first (a link
    // itself, never what it leads to), then the file is created exclusively.
    // FALSE when no folder is held or the file cannot be written whole.
    BOOL WriteFile(const CString& name, const void* data, std::size_t size);
    // Deletes every entry directly inside that is not a folder, removes the
    // folder when that leaves it empty, and lets it go.
    void Remove();

private:
    mutable std::mutex m_mutex;
    int m_fd = -1;
    CString m_path;
};

// The process's temporary folder: the one folder where the program writes
// short-lived files for other programs (the shortcut files a drag offers).
// Kept in the platform library so that the editor and its plug-ins share it.
// Setting another folder (or none) replaces the one set before.
void SetProcessTempFolder(std::shared_ptr<CPrivateFolder> folder);
// Null when the process has none.
std::shared_ptr<CPrivateFolder> GetProcessTempFolder();
