// The per-user registry: the keys and values that the system keeps under
// HKEY_CURRENT_USER, stored in a text file in $XDG_CONFIG_HOME/Dorvane/.
// There is no write-back cache: every change takes the user's settings lock
// (SettingsLock.h), reads the file again, changes one thing and replaces the
// file atomically, so processes sharing the registry never erase each
// other's values, and a crash leaves either the old or the new file.
//
// Key paths are relative to HKEY_CURRENT_USER, their names separated by '\'
// ("Software\Dorvane\Quibel Korvelle\Options"); "" is HKEY_CURRENT_USER itself.
// Key and value names match without ASCII case. Results are Windows error
// numbers (ERROR_SUCCESS on success).
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <functional>
#include <memory>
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

// The registry as one step of CRegistryStore::Transact sees it. Its calls
// act as the store's calls of the same names, on the registry in memory; the
// step's changes reach the disk together when it returns ERROR_SUCCESS.
class CRegistryTransaction
{
public:
    ~CRegistryTransaction();
    CRegistryTransaction(const CRegistryTransaction&) = delete;
    CRegistryTransaction& operator=(const CRegistryTransaction&) = delete;

    BOOL KeyExists(const CString& path) const;
    LONG CreateKey(const CString& path, BOOL* created = nullptr);
    LONG DeleteKey(const CString& path, BOOL recursive);
    LONG ClearKey(const CString& path);
    LONG QueryValue(const CString& path, const CString& name, RegistryValue& value) const;
    LONG SetValue(const CString& path, const RegistryValue& value, BOOL createKey);
    LONG DeleteValue(const CString& path, const CString& name);
    LONG EnumKeys(const CString& path, std::vector<CString>& names) const;
    LONG EnumValues(const CString& path, std::vector<RegistryValue>& values) const;

private:
    friend class CRegistryStore;
    CRegistryTransaction();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

class CRegistryStore
{
public:
    // Runs `step` on the registry under the lock: every change it makes is
    // written in one replacement of the file when it returns ERROR_SUCCESS,
    // and none when it returns anything else, which is the result. So a
    // group of keys and values is written whole or not at all. The step
    // reaches the registry only through the transaction: the store's own
    // calls would wait for the lock it holds.
    static LONG Transact(const std::function<LONG(CRegistryTransaction&)>& step);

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

private:
    // Runs `step` on the registry as it is on disk, without the lock.
    static LONG Read(const std::function<LONG(const CRegistryTransaction&)>& step);
};

// A registry file with lines that cannot be read (the user may edit it) is
// copied to "registry.unreadable" beside it before the first write drops
// those lines, and this notice says where. The notice also tells, once, of
// settings that are not used (SettingsFileIo.h has the one rule): a
// registry folder that another user owns or that others can write and that
// cannot be closed to them, a link in its place that another user could
// have put there, or something else that is no folder there (the registry
// is then neither read nor written), and anything under the registry's
// name that is not read. A regular file refused by the rule is moved aside
// as it is ("registry.refused") and the notice names it and says how to
// restore it; a link that is not read is replaced by the next write. It
// tells as well of a folder under the registry's name (it keeps the
// settings from being written), of a link of the user's own that is read
// through but that a write will replace with a file, and of a settings
// lock that a write gave up waiting for. The same holds for INI files of
// settings. Without a hook the text (code page 932) goes to standard error;
// the editor shows it at start-up and sends it to its log later.
using RegistryNoticeHook = std::function<void(const CString& text)>;
RegistryNoticeHook SetRegistryNoticeHook(RegistryNoticeHook hook);

// Tests make chosen registry writes fail (running as root, file modes never
// do): while the hook returns true for a key path and value name, a write of
// that value fails as a full disk would and leaves the registry unchanged.
// Key creation and deletion ask with an empty value name.
using RegistryWriteFailureHook
    = std::function<bool(const CString& keyPath, const CString& valueName)>;
RegistryWriteFailureHook SetRegistryWriteFailureHook(RegistryWriteFailureHook hook);
