// The per-user registry: the keys and values that the system keeps under
// HKEY_CURRENT_USER, stored in a text file in $XDG_CONFIG_HOME/Dorvane/.
// There is no write-back cache: every change takes a lock on that folder,
// reads the file again, changes one thing and replaces the file atomically,
// so processes sharing the registry never erase each other's values, and a
// crash leaves either the old or the new file.
//
// Key paths are relative to HKEY_CURRENT_USER, their names separated by '\'
// ("Software\Dorvane\Quibel Korvelle\Options"); "" is HKEY_CURRENT_USER itself.
// Key and value names match without ASCII case. Results are Windows error
// numbers (ERROR_SUCCESS on success).
#pragma once

#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

struct RegistryValue
{
    CString name;
    DWORD type = 0;
    // REG_SZ and REG_EXPAND_SZ: the text without its terminating zero;
    // REG_DWORD: four bytes, little-endian; other types: the bytes as given.
    std::string data;
};

class CRegistryStore
{
public:
    // The folder and file of the registry on disk (file-system paths); empty
    // when neither XDG_CONFIG_HOME nor a home folder is known.
    static std::string GetFolderPath();
    static std::string GetFilePath();

    static BOOL KeyExists(const CString& path);
    // Creates the key and every missing key above it.
    static LONG CreateKey(const CString& path, BOOL* created);
    // Without `recursive`, a key that has sub-keys is refused (ERROR_ACCESS_DENIED).
    static LONG DeleteKey(const CString& path, BOOL recursive);
    // Deletes the values and sub-keys of the key, keeping the key itself.
    static LONG ClearKey(const CString& path);

    // ERROR_FILE_NOT_FOUND when the key or the value is missing.
    static LONG QueryValue(const CString& path, const CString& name, RegistryValue& value);
    // With `createKey` the key is created when missing (one write for both);
    // otherwise a missing key gives ERROR_KEY_DELETED.
    static LONG SetValue(const CString& path, const RegistryValue& value, BOOL createKey);
    static LONG DeleteValue(const CString& path, const CString& name);

    // Sub-key names in ascending order without case; values in stored order.
    static LONG EnumKeys(const CString& path, std::vector<CString>& names);
    static LONG EnumValues(const CString& path, std::vector<RegistryValue>& values);
};

// A registry file with lines that cannot be read (the user may edit it) is
// copied to "registry.unreadable" beside it before the first write drops
// those lines, and this notice says where. Without a hook the text (code
// page 932) goes to standard error; the application shell sends it to its
// log.
using RegistryNoticeHook = std::function<void(const CString& text)>;
RegistryNoticeHook SetRegistryNoticeHook(RegistryNoticeHook hook);

// Tests make chosen registry writes fail (running as root, file modes never
// do): while the hook returns true for a key path and value name, a write of
// that value fails as a full disk would and leaves the registry unchanged.
// Key creation and deletion ask with an empty value name.
using RegistryWriteFailureHook
    = std::function<bool(const CString& keyPath, const CString& valueName)>;
RegistryWriteFailureHook SetRegistryWriteFailureHook(RegistryWriteFailureHook hook);
