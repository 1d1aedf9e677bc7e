// Private INI files with the system's rules: sections and keys match without
// ASCII case, the first occurrence wins, a value is trimmed and loses one pair
// of enclosing quotes, and results are cut to the caller's buffer (never
// through a double-byte character). A relative file name is taken inside the
// configuration folder ($XDG_CONFIG_HOME/Dorvane/), as the system takes it in
// its own folder. Files are read again on every call; a write locks the
// file's folder, reads the file, changes one line and replaces the file
// atomically. It creates the file but not its folders, and refuses a
// section, key or value holding CR or LF, which would write other keys.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <functional>

// A null section lists the section names, a null key the key names of the
// section, each followed by a zero byte, with one more zero at the end. A
// null default is the empty text; trailing blanks of the default are dropped.
DWORD GetPrivateProfileStringA(
    LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size, LPCSTR fileName);
// The value as a signed decimal number; the default when the key is missing
// or its value is empty.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
// A null key deletes the section, a null value deletes the key. The file is
// taken as GetSettingsIniString takes it: a link under its name is replaced,
// never followed or written through, a file that another user could have
// put there or changed keeps none of its lines (it is moved aside first),
// and nothing is written in a folder others can write. The file written is
// the user's alone (mode 0600). Writers of every file hold the user's
// settings lock (SettingsLock.h): a write fails while the user's settings
// folder cannot be used.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// The reads of a key for an INI file that holds the program's own settings,
// rather than a file the user chose, by the rule of every settings file
// (CSettingsFolder::ReadTrustedFile): anything another user could have put
// there or changed (a link not the user's own, a file of theirs, one they
// can write, one in a folder they can write) reads as missing, and the user
// is told once (SettingsFileIo.h).
DWORD GetSettingsIniString(
    LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size, LPCSTR fileName);
UINT GetSettingsIniInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);

inline DWORD GetPrivateProfileString(
    LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size, LPCSTR fileName)
{
    return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, fileName);
}
inline UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    return GetPrivateProfileIntA(section, key, defaultValue, fileName);
}
inline BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    return WritePrivateProfileStringA(section, key, value, fileName);
}

// Tests make chosen INI writes fail (running as root, file modes never do):
// while the hook returns true for the file name (as the caller gave it), the
// section and the key (empty when a whole section is deleted), the write
// fails as a full disk would and the file stays as it was.
using PrivateProfileWriteFailureHook
    = std::function<bool(const CString& fileName, const CString& section, const CString& key)>;
PrivateProfileWriteFailureHook SetPrivateProfileWriteFailureHook(
    PrivateProfileWriteFailureHook hook);
