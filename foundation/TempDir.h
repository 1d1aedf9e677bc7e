// The per-process temporary folder: created at start-up, emptied and removed
// at exit. Only a folder that belongs to this user alone is ever held, so
// emptying it can never delete someone else's files.
#pragma once

#include "platform/CString.h"
#include "platform/WinTypes.h"

class CTempDir
{
public:
    CTempDir() = default;
    virtual ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    // Makes sure the folder (given with a trailing '/') exists, with mode
    // 0700, and holds it. An existing folder is taken only when it is a real
    // folder (not a link) owned by this user with mode 0700. FALSE keeps the
    // folder held before.
    BOOL SetPath(const CString& folder);
    // Deletes the files directly inside the folder, removes it when it is
    // then empty, and forgets it.
    void Clear();

    const CString& GetPath() const { return path; }

private:
    CString path;
};
