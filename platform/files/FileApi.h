// The Windows file calls on the program's code page 932 paths. Every call
// converts its path with the file-name conversion and reports failure through
// SetLastError with the Windows error number.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <cstddef>
#include <cstdint>
#include <sys/stat.h>

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;
constexpr DWORD FILE_ATTRIBUTE_COMPRESSED = 0x00000800;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

// The mode bits of the Windows C runtime's status record. The type bits have
// the same values as on Linux; the permission bits repeat the owner's.
constexpr unsigned WIN_S_IFMT = 0xF000;
constexpr unsigned WIN_S_IFDIR = 0x4000;
constexpr unsigned WIN_S_IFCHR = 0x2000;
constexpr unsigned WIN_S_IFIFO = 0x1000;
constexpr unsigned WIN_S_IFREG = 0x8000;
constexpr unsigned WIN_S_IREAD = 0x0100;
constexpr unsigned WIN_S_IWRITE = 0x0080;
constexpr unsigned WIN_S_IEXEC = 0x0040;

// The C runtime's file-status record with 64-bit times. Linux's <sys/stat.h>
// spells st_atime, st_mtime and st_ctime as macros for st_atim.tv_sec and so
// on; the record has the same members, so code reads it with the usual names.
struct WinStatTime
{
    std::int64_t tv_sec = 0;
};

struct WinStatRecord
{
    std::uint32_t st_dev = 0;
    std::uint16_t st_ino = 0;
    std::uint16_t st_mode = 0;
    std::int16_t st_nlink = 0;
    std::int16_t st_uid = 0;
    std::int16_t st_gid = 0;
    std::uint32_t st_rdev = 0;
    // 64-bit: a large file must not make a status query fail.
    std::int64_t st_size = 0;
    WinStatTime st_atim;
    WinStatTime st_mtim;
    WinStatTime st_ctim;
};

// _stat: follows symbolic links; 0 on success, -1 with errno set.
int WinStatPath(const char* path, WinStatRecord* status);

// The attributes of the entry itself (a link is not followed; it has
// FILE_ATTRIBUTE_REPARSE_POINT and the directory attribute when it leads to a
// folder). A regular file has the archive attribute.
DWORD GetFileAttributesA(LPCSTR path);

BOOL CreateDirectoryA(LPCSTR path, LPVOID securityAttributes);
BOOL RemoveDirectoryA(LPCSTR path);
// unlink: a link is removed, never what it leads to; a folder is refused.
BOOL DeleteFileA(LPCSTR path);
// The target is replaced atomically (a failed copy leaves it as it was).
BOOL CopyFileA(LPCSTR existingPath, LPCSTR newPath, BOOL failIfExists);

// "/" is the only drive root and a fixed drive; every other text has no root
// folder. No text asks for the current folder's drive, which is "/".
UINT GetDriveTypeA(LPCSTR rootPath);

// Both return the length without the terminating zero, or the size needed
// (with the zero) when the buffer is too small, or 0 on failure.
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
// $TMPDIR, else "/tmp", with a trailing '/'.
DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer);
// With unique 0 a new empty file "<prefix:3><hex>.tmp" is created exclusively
// with mode 0600, taking the next free number on a clash; otherwise only the
// name is made. `tempFileName` holds MAX_PATH bytes. 0 on failure.
UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName);

// A folder only this user can enter: created with mode 0700 when missing
// (its parent must exist); an existing one is accepted only when it is a real
// folder (not a link) owned by this user with mode 0700. Absolute paths only.
BOOL EnsurePrivateDirectory(const char* path);

// The longest name one part of a path may have on disk, counted in bytes of
// its on-disk form: a code page 932 name of fewer bytes can exceed it, since
// most double-byte characters take three bytes there.
constexpr std::size_t MAX_FILE_NAME_BYTES = 255;
// The length of the name's on-disk form in bytes.
std::size_t GetFileSystemNameLength(const CString& name);

// The absolute path the path names once every symbolic link, "." and ".."
// is resolved (the real file or folder). FALSE when a part of it does not
// exist or cannot be read.
BOOL GetRealPath(LPCSTR path, CString& realPath);
