// The one way the program replaces a user's file: the new contents go to a
// temporary file in the same folder, which is flushed and renamed over the
// target, keeping the target's mode and following a symbolic link to the real
// file (except in a folder where others may have planted the link: see
// OpenInFolder). A failed write leaves the old file untouched and reports
// failure, and a read-only file (no owner write bit) or one this user may
// not write is never replaced.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <cstddef>
#include <fcntl.h>
#include <functional>
#include <string>

// Whether Commit waits for the new contents to reach the disk before the
// rename. A file that replaces another must: otherwise a crash could leave
// the name with neither the old contents nor the new. A new file replaces
// nothing, so where many new files are written (a saved site) the wait may
// be left to the system.
enum class AtomicFlush
{
    Always,
    WhenReplacing,
};

class CAtomicFile
{
public:
    CAtomicFile() = default;
    // A file neither committed nor aborted is abandoned: the target stays as it was.
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Starts replacing the file at `path` (code page 932).
    BOOL Open(const char* path);
    // The same for a file that holds secrets (settings with passwords): it
    // is written with mode 0600, and an existing one loses the permissions
    // it gave its group and others.
    BOOL OpenPrivate(const char* path);
    // Starts replacing the file `path` (code page 932) that lies directly in
    // the folder held open as `folder`, for a folder where a link under the
    // file's name may have been planted: nothing at the name is followed,
    // and a link or another user's file there is replaced itself. The file
    // is created and renamed in that very folder, whatever its path now
    // leads to. `makePrivate` as OpenPrivate.
    BOOL OpenInFolder(int folder, const char* path, BOOL makePrivate);
    BOOL Write(const void* data, std::size_t size);
    // Flushes and renames over the target; FALSE when anything failed since Open.
    BOOL Commit(AtomicFlush flush = AtomicFlush::Always);
    void Abort();

    BOOL IsOpen() const { return m_fd >= 0; }
    // The errno of the first failure, 0 when none.
    int GetErrno() const { return m_errno; }
    const CString& GetPath() const { return m_path; }

private:
    // What each of the Open calls does: `folder` is AT_FDCWD outside a held
    // folder, where the target is the file the path's links lead to.
    BOOL OpenReplacement(int folder, const char* path, bool makePrivate);
    bool InHeldFolder() const { return m_folder != AT_FDCWD; }
    void Fail(int error);

    CString m_path;
    // The folder of the target and the temporary: the current folder, their
    // paths being whole, or the folder OpenInFolder holds, their names
    // being relative to it.
    int m_folder = AT_FDCWD;
    std::string m_target; // the real file on disk (a link resolved, unless in a held folder)
    std::string m_temporary; // the file being written
    int m_fd = -1;
    int m_errno = 0;
    bool m_private = false;
};

// Creates a new file (mode 0600, open for writing) of a random name after
// `prefix` directly in the folder held open as `folder`, exclusively and
// never through a link, as mkostemp does for a path; its name goes to `name`.
// With AT_FDCWD, `prefix` may be a path, as for openat. The descriptor, or
// -1 with errno set.
int CreateTemporaryIn(int folder, const std::string& prefix, std::string& name);

// Replaces the file's whole contents in one step.
BOOL WriteFileAtomically(
    const char* path, const void* data, std::size_t size, AtomicFlush flush = AtomicFlush::Always);

// Tests make chosen replacements fail (running as root, file modes never do):
// while the hook returns true for a path, committing it fails with ENOSPC.
using AtomicWriteFailureHook = std::function<bool(const CString& path)>;
AtomicWriteFailureHook SetAtomicWriteFailureHook(AtomicWriteFailureHook hook);
