// The per-process temporary folder: created at start-up, emptied and removed
// at exit. Its name is the process's own name for it with a random ending, so
// no other user can have made it (or a link in it) beforehand, and only the
// folder made here is ever written to or emptied.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <memory>

class CPrivateFolder;

class CTempDir
{
public:
    CTempDir() = default;
    virtual ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    // Makes a new folder named after `folder` (given with a trailing '/'):
    // its name, "_" and six random characters, with mode 0700, its parent
    // created when missing; then holds it. The first folder held in the
    // process becomes the process's temporary folder, where the shortcut
    // files of a drag are written. FALSE keeps the folder held before.
    BOOL SetPath(const CString& folder);
    // Deletes the files directly inside the folder, removes it when it is
    // then empty, and forgets it.
    void Clear();

    // The folder made, with a trailing '/'; empty when none is held.
    const CString& GetPath() const { return path; }

private:
    CString path;
    std::shared_ptr<CPrivateFolder> m_folder;
};
