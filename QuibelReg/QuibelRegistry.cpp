/*
 * Writes the context-menu entries under the browser's MenuExt key and registers the server library
 * by calling its own export. All registry work runs inside CRegistryStore::Transact. Register
 * takes its snapshot of the old state in the same transaction that writes the entries. If
 * registering the server then fails, it replays that snapshot in a second transaction. Unregister
 * removes the entries first and then unregisters the server, with no rollback. CError turns each
 * failure code into the message the dialog shows.
 */
#include "QuibelReg/QuibelRegistry.h"

#include "foundation/FileUtils.h"
#include "platform/com/ComRuntime.h"
#include "platform/errors/WinError.h"
#include "platform/process/DynamicLibrary.h"
#include "platform/settings/RegistryStore.h"
#include "platform/settings/WinReg.h"

#include <utility>

namespace {

const char kBrowserKey[] = "Software\\Microsoft\\Internet Explorer";
const char kMenuExtKey[] = "Software\\Microsoft\\Internet Explorer\\MenuExt";
const char kContexts[] = "Contexts";
// Every context the browser offers its menu in.
constexpr DWORD kAllContexts = 0x7F;

// For an entry whose text is "T" this gives kMenuExtKey + "\\T", one sub-key per entry.
CString EntryKey(const MenuEntry& entry)
{
    return CString(kMenuExtKey) + "\\" + entry.text;
}

// What the registry held where the entries go, so that a registration that
// fails later can put it back.
struct CMenuExtSnapshot
{
    // `existed` is kept apart from the two `had` flags because the key may be there while either
    // value is missing. `path` is the default (unnamed) value.
    struct Entry
    {
        CString key;
        bool existed = false;
        bool hadPath = false;
        RegistryValue path;
        bool hadContexts = false;
        RegistryValue contexts;
    };
    bool browserKeyExisted = false;
    bool menuExtKeyExisted = false;
    std::vector<Entry> entries;
};

CMenuExtSnapshot TakeSnapshot(
    const CRegistryTransaction& registry, const std::vector<MenuEntry>& entries)
{
    CMenuExtSnapshot snapshot;
    snapshot.browserKeyExisted = registry.KeyExists(kBrowserKey);
    snapshot.menuExtKeyExisted = registry.KeyExists(kMenuExtKey);
    for (const MenuEntry& entry : entries) {
        CMenuExtSnapshot::Entry before;
        before.key = EntryKey(entry);
        before.existed = registry.KeyExists(before.key);
        // The empty name queries the key's default value, which is where WriteEntries puts the
        // page path.
        before.hadPath = registry.QueryValue(before.key, "", before.path) == ERROR_SUCCESS;
        before.hadContexts
            = registry.QueryValue(before.key, kContexts, before.contexts) == ERROR_SUCCESS;
        snapshot.entries.push_back(std::move(before));
    }
    return snapshot;
}

// Something already gone counts as removed, so deleting twice, or deleting what a failed write
// never made, is not an error.
LONG IgnoreMissing(LONG result)
{
    return result == ERROR_FILE_NOT_FOUND || result == ERROR_KEY_DELETED ? ERROR_SUCCESS : result;
}

// A value that was there is written back with the name it was saved under; one that was not there
// is deleted by `name`.
LONG RestoreValue(CRegistryTransaction& registry, const CString& key, const char* name, bool had,
    const RegistryValue& value)
{
    return had ? registry.SetValue(key, value, FALSE)
               : IgnoreMissing(registry.DeleteValue(key, name));
}

// Puts back what the snapshot saw: the entries' keys and values, and the
// two keys above them when they were made for the entries and hold nothing
// else.
LONG RestoreSnapshot(CRegistryTransaction& registry, const CMenuExtSnapshot& snapshot)
{
    for (const CMenuExtSnapshot::Entry& entry : snapshot.entries) {
        // A key that did not exist before the write is removed whole instead of value by value.
        if (!entry.existed) {
            if (LONG result = IgnoreMissing(registry.DeleteKey(entry.key, TRUE)))
                return result;
            continue;
        }
        if (LONG result = RestoreValue(registry, entry.key, "", entry.hadPath, entry.path))
            return result;
        if (LONG result
            = RestoreValue(registry, entry.key, kContexts, entry.hadContexts, entry.contexts))
            return result;
    }
    // MenuExt comes before the browser key because removing MenuExt can leave the browser key
    // empty. If neither existed before, both are removed, in that order.
    const std::pair<const char*, bool> parents[]
        = {{kMenuExtKey, snapshot.menuExtKeyExisted}, {kBrowserKey, snapshot.browserKeyExisted}};
    for (const auto& parent : parents) {
        std::vector<CString> children;
        std::vector<RegistryValue> values;
        // A parent is kept when it existed before, when it cannot be listed, or when anything else
        // still lives in it.
        if (parent.second || registry.EnumKeys(parent.first, children) != ERROR_SUCCESS
            || registry.EnumValues(parent.first, values) != ERROR_SUCCESS || !children.empty()
            || !values.empty())
            continue;
        if (LONG result = registry.DeleteKey(parent.first, FALSE))
            return result;
    }
    return ERROR_SUCCESS;
}

// Each entry gets its page path as the REG_SZ default value and its context mask as the DWORD
// value "Contexts".
LONG WriteEntries(CRegistryTransaction& registry, const std::vector<MenuEntry>& entries)
{
    for (const MenuEntry& entry : entries) {
        RegistryValue path;
        path.type = REG_SZ;
        path.data = entry.path.Str();
        RegistryValue contexts;
        contexts.name = kContexts;
        contexts.type = REG_DWORD;
        // Copies the raw bytes of the DWORD field in machine byte order, sizeof entry.contexts
        // bytes long.
        contexts.data.assign(reinterpret_cast<const char*>(&entry.contexts), sizeof entry.contexts);
        if (LONG result = registry.SetValue(EntryKey(entry), path, TRUE))
            return result;
        if (LONG result = registry.SetValue(EntryKey(entry), contexts, FALSE))
            return result;
    }
    return ERROR_SUCCESS;
}

// One line per entry key, each with the HKEY_CURRENT_USER prefix, for the message shown when a
// restore fails.
CString ListKeys(const CMenuExtSnapshot& snapshot)
{
    CString keys;
    for (const CMenuExtSnapshot::Entry& entry : snapshot.entries)
        keys += "\nHKEY_CURRENT_USER\\" + entry.key;
    return keys;
}

} // namespace

CString GetRegistrarFolder()
{
    return GetModuleFolderPath(nullptr);
}

CString GetServerModulePath(const CString& folder)
{
    // No separator is added, so `folder` must already end in one: "/opt/q/" gives
    // "/opt/q/QuibelServer.so".
    return folder + "QuibelServer.so";
}

std::vector<MenuEntry> BuildMenuEntries(const CString& folder)
{
    return {
        {"Quibelで全体を保存", folder + "save.htm", kAllContexts},
        {"Quibelで選択範囲を保存", folder + "savesel.htm", kAllContexts},
        {"QuibelにURLを追加", folder + "add.htm", kAllContexts},
    };
}

// Returns false for an empty path, for a library that will not load, or for a missing export. The
// library is freed whatever the call returned.
bool RegisterServerModule(const CString& path, bool doRegister)
{
    if (path.IsEmpty())
        return false;
    HMODULE module = LoadLibraryA(path);
    if (!module)
        return false;
    auto function = reinterpret_cast<DllRegisterServerFunction>(
        GetProcAddress(module, doRegister ? "DllRegisterServer" : "DllUnregisterServer"));
    bool done = function && SUCCEEDED(function());
    FreeLibrary(module);
    return done;
}

bool WriteMenuExtKeys(const std::vector<MenuEntry>& entries)
{
    // All entries go in one transaction, and the first failure becomes its result.
    return CRegistryStore::Transact([&](CRegistryTransaction& registry) {
        return WriteEntries(registry, entries);
    }) == ERROR_SUCCESS;
}

bool DeleteMenuExtKeys(const std::vector<MenuEntry>& entries)
{
    return CRegistryStore::Transact([&](CRegistryTransaction& registry) -> LONG {
        for (const MenuEntry& entry : entries) {
            const CString key = EntryKey(entry);
            // "Contexts" is removed first, so it goes even when the key itself has to stay.
            if (LONG result = IgnoreMissing(registry.DeleteValue(key, kContexts)))
                return result;
            // A key that others gave sub-keys stays with them.
            LONG result = registry.DeleteKey(key, FALSE);
            if (result != ERROR_ACCESS_DENIED && IgnoreMissing(result) != ERROR_SUCCESS)
                return result;
        }
        return ERROR_SUCCESS;
    }) == ERROR_SUCCESS;
}

// NotFound puts `detail` before its text, the other codes put it after. ServerNotUnregistered, and
// any value outside the enum, falls through to the final return.
CQuibelRegistry::CError::CError(Code code, const CString& detail)
    : CGeneralError([&] {
        switch (code) {
        case NotFound:
            return detail + "が存在しません";
        case BadMenu:
            return CString("メニューが不正です") + detail;
        case MenuNotRegistered:
            return CString("IEのコンテキストメニューの登録に失敗しました") + detail;
        case MenuNotUnregistered:
            return CString("IEのコンテキストメニューの登録解除に失敗しました") + detail;
        case ServerNotRegistered:
            return CString("サーバーモジュールの登録に失敗しました") + detail;
        case ServerNotUnregistered:
            break;
        }
        return CString("サーバーモジュールの登録解除に失敗しました") + detail;
    }())
    , m_code(code)
{
}

CQuibelRegistry::CQuibelRegistry(const CString& serverPath, const std::vector<MenuEntry>& entries)
    : m_serverPath(serverPath)
    , m_entries(entries)
{
    // Building the object validates it at once, so a registry whose library or pages are missing
    // never gets past this point.
    Validate();
}

void CQuibelRegistry::Validate() const
{
    if (!FileExists(m_serverPath))
        throw CError(CError::NotFound, m_serverPath);
    for (const MenuEntry& entry : m_entries) {
        if (entry.text.IsEmpty())
            throw CError(CError::BadMenu);
        if (!FileExists(entry.path))
            throw CError(CError::NotFound, entry.path);
    }
}

void CQuibelRegistry::Register() const
{
    // Checked again because the files may have changed since the object was built.
    Validate();
    CMenuExtSnapshot before;
    LONG written = CRegistryStore::Transact([&](CRegistryTransaction& registry) {
        // The snapshot and the write share one transaction, so the snapshot records exactly the
        // state the write replaces.
        before = TakeSnapshot(registry, m_entries);
        return WriteEntries(registry, m_entries);
    });
    if (written != ERROR_SUCCESS)
        throw CError(CError::MenuNotRegistered);
    if (RegisterServerModule(m_serverPath, true))
        return;
    // The menu entries would call a server that is not there.
    LONG restored = CRegistryStore::Transact(
        [&](CRegistryTransaction& registry) { return RestoreSnapshot(registry, before); });
    if (restored != ERROR_SUCCESS)
        throw CError(CError::ServerNotRegistered,
            "\nコンテキストメニューの次のキーは書き込まれたままです:" + ListKeys(before));
    throw CError(CError::ServerNotRegistered);
}

void CQuibelRegistry::Unregister() const
{
    // The entries are removed first. If the server then fails to unregister, they stay removed.
    if (!DeleteMenuExtKeys(m_entries))
        throw CError(CError::MenuNotUnregistered);
    if (!RegisterServerModule(m_serverPath, false))
        throw CError(CError::ServerNotUnregistered);
}
