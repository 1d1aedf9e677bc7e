/*
 * Maps the ANSI registry calls onto CRegistryStore through a table that ties each handle value to
 * a store path and the access mask it was opened with. Open and create resolve a base handle,
 * append the sub-key to its path and register a new handle for the result. The value, delete and
 * enumerate calls resolve their handle to its path and hand that path to the store. Value reads
 * and writes check the recorded mask; the key-level calls do not. One mutex guards the table and
 * the handle counter.
 */
#include "platform/settings/WinReg.h"

#include "platform/errors/WinError.h"
#include "platform/settings/RegistryStore.h"
#include "platform/text/CString.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

// What a handle stands for: the store path of its key, which is empty for HKEY_CURRENT_USER
// itself, and the mask the caller asked for.
struct OpenKey
{
    CString path;
    REGSAM access = 0;
};

// Resolve holds this lock only while it copies an entry, so the store calls that follow run
// without it.
std::mutex g_mutex;
std::map<std::uintptr_t, OpenKey> g_keys;
// Handle values are never reused, so a closed handle stays invalid.
std::uintptr_t g_nextHandle = 0x1000;

const char kClassesPath[] = "Software\\Classes";

// The two predefined keys are answered without the table and always get full access; any other
// value must have come from NewHandle and not yet been closed, or the result is FALSE.
bool Resolve(HKEY key, OpenKey& out)
{
    auto value = reinterpret_cast<std::uintptr_t>(key);
    if (key == HKEY_CURRENT_USER) {
        out = OpenKey {CString(), KEY_ALL_ACCESS};
        return true;
    }
    if (key == HKEY_CLASSES_ROOT) {
        out = OpenKey {CString(kClassesPath), KEY_ALL_ACCESS};
        return true;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_keys.find(value);
    if (it == g_keys.end())
        return false;
    out = it->second;
    return true;
}

// Values start at the counter and rise by 4, so each call gets a value no earlier call got for as
// long as the counter does not wrap.
HKEY NewHandle(const CString& path, REGSAM access)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::uintptr_t value = g_nextHandle;
    g_nextHandle += 4;
    g_keys[value] = OpenKey {path, access};
    return reinterpret_cast<HKEY>(value);
}

// The path of a sub-key below a key; FALSE for a malformed sub-key (a
// leading separator or an empty name between two). Separators are found by
// character, so the second byte of a double-byte character is never one.
bool SubKeyPath(const CString& base, LPCSTR subKey, CString& path)
{
    CString sub(subKey ? subKey : "");
    std::vector<CString> parts;
    // Splits at every separator: base "Software" with "A\B\" gives parts A, B and an empty last
    // part, which is dropped below, so the path is "Software\A\B"; "\A" gives an empty first part
    // and fails.
    for (int start = 0;;) {
        int slash = sub.Find('\\', start);
        parts.push_back(slash < 0 ? sub.Mid(start) : sub.Mid(start, slash - start));
        if (slash < 0)
            break;
        start = slash + 1;
    }
    // One trailing separator is accepted, as by the system.
    if (parts.size() > 1 && parts.back().IsEmpty())
        parts.pop_back();
    path = base;
    // An empty or null sub-key, or a lone separator, which shrinks to one empty part, names the
    // base key itself.
    if (parts.size() == 1 && parts[0].IsEmpty())
        return true;
    for (const CString& part : parts) {
        if (part.IsEmpty())
            return false;
        // A root path is empty, so the first part gets no separator before it.
        if (!path.IsEmpty())
            path += '\\';
        path += part;
    }
    return true;
}

// The size is reported whenever `size` is given, even when the buffer is too small, so a caller
// can ask first with no buffer and then again with one of that size.
LONG CopyOut(const std::string& bytes, LPBYTE data, LPDWORD size)
{
    if (!size)
        return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    DWORD needed = static_cast<DWORD>(bytes.size());
    DWORD available = *size;
    *size = needed;
    if (!data)
        return ERROR_SUCCESS;
    if (available < needed)
        return ERROR_MORE_DATA;
    if (needed > 0)
        std::memcpy(data, bytes.data(), needed);
    return ERROR_SUCCESS;
}

// The bytes a caller sees: texts with their terminating zero.
std::string ExternalBytes(const RegistryValue& value)
{
    // The store keeps texts without their zero because RegSetValueExA cuts them at the first one;
    // adding it back makes a stored "abc" report 4 bytes.
    std::string bytes = value.data;
    if (value.type == REG_SZ || value.type == REG_EXPAND_SZ)
        bytes.push_back('\0');
    return bytes;
}

// Needs room for the name and its zero: a 5-character name fails with ERROR_MORE_DATA for a length
// of 5 and succeeds for 6, which sets the length to 5; on failure the length is left as it was.
LONG CopyName(const CString& name, LPSTR buffer, LPDWORD length)
{
    if (!buffer || !length)
        return ERROR_INVALID_PARAMETER;
    DWORD needed = static_cast<DWORD>(name.GetLength());
    if (*length <= needed) {
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, name.GetString(), needed + 1);
    *length = needed;
    return ERROR_SUCCESS;
}

} // namespace

// The access asked for is recorded as given, without comparing it to the base key's access.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD /*options*/, REGSAM access, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    OpenKey base;
    if (!Resolve(key, base))
        return ERROR_INVALID_HANDLE;
    CString path;
    if (!SubKeyPath(base.path, subKey, path))
        return ERROR_INVALID_PARAMETER;
    // Opening never creates a key: a path the store does not know fails before any handle is
    // issued.
    if (!CRegistryStore::KeyExists(path))
        return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(path, access);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD /*reserved*/, LPSTR /*keyClass*/,
    DWORD /*options*/, REGSAM access, void* /*security*/, PHKEY result, LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    OpenKey base;
    if (!Resolve(key, base))
        return ERROR_INVALID_HANDLE;
    CString path;
    if (!SubKeyPath(base.path, subKey, path))
        return ERROR_INVALID_PARAMETER;
    BOOL created = FALSE;
    // The store reports whether the key was new, and that flag picks the disposition.
    LONG error = CRegistryStore::CreateKey(path, &created);
    if (error != ERROR_SUCCESS)
        return error;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(path, access);
    return ERROR_SUCCESS;
}

// The predefined keys have no table entry, so closing them succeeds without touching the table;
// closing any other handle a second time finds nothing and fails.
LONG RegCloseKey(HKEY key)
{
    if (key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT)
        return ERROR_SUCCESS;
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_keys.erase(reinterpret_cast<std::uintptr_t>(key)) ? ERROR_SUCCESS
                                                               : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueExA(
    HKEY key, LPCSTR valueName, LPDWORD /*reserved*/, LPDWORD type, LPBYTE data, LPDWORD size)
{
    OpenKey open;
    if (!Resolve(key, open))
        return ERROR_INVALID_HANDLE;
    if (!(open.access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    RegistryValue value;
    LONG error = CRegistryStore::QueryValue(open.path, CString(valueName), value);
    if (error != ERROR_SUCCESS)
        return error;
    if (type)
        *type = value.type;
    return CopyOut(ExternalBytes(value), data, size);
}

LONG RegSetValueExA(
    HKEY key, LPCSTR valueName, DWORD /*reserved*/, DWORD type, const BYTE* data, DWORD size)
{
    OpenKey open;
    if (!Resolve(key, open))
        return ERROR_INVALID_HANDLE;
    if (!(open.access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    // A null buffer is accepted only with size 0, which stores an empty value.
    if (!data && size > 0)
        return ERROR_INVALID_PARAMETER;
    if (type == REG_DWORD && size != 4)
        return ERROR_INVALID_PARAMETER;
    RegistryValue value;
    value.name = CString(valueName);
    value.type = type;
    value.data.assign(reinterpret_cast<const char*>(data), data ? size : 0);
    // A 3-byte "ab" with its zero stores 2 bytes; anything after the first zero is dropped as
    // well.
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        std::size_t zero = value.data.find('\0');
        if (zero != std::string::npos)
            value.data.resize(zero);
    }
    return CRegistryStore::SetValue(open.path, value, FALSE);
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName)
{
    OpenKey open;
    if (!Resolve(key, open))
        return ERROR_INVALID_HANDLE;
    if (!(open.access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    return CRegistryStore::DeleteValue(open.path, CString(valueName));
}

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey)
{
    OpenKey open;
    if (!Resolve(key, open))
        return ERROR_INVALID_HANDLE;
    CString path;
    // The sub-key must be non-empty, so a handle can never delete the key it names through this
    // call.
    if (!subKey || !*subKey || !SubKeyPath(open.path, subKey, path))
        return ERROR_INVALID_PARAMETER;
    return CRegistryStore::DeleteKey(path, FALSE);
}

LONG RegDeleteTreeA(HKEY key, LPCSTR subKey)
{
    OpenKey open;
    if (!Resolve(key, open))
        return ERROR_INVALID_HANDLE;
    // With no sub-key the key itself stays and only what it holds goes.
    if (!subKey || !*subKey)
        return CRegistryStore::ClearKey(open.path);
    CString path;
    if (!SubKeyPath(open.path, subKey, path))
        return ERROR_INVALID_PARAMETER;
    return CRegistryStore::DeleteKey(path, TRUE);
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD /*reserved*/,
    LPSTR keyClass, LPDWORD classLength, void* /*lastWriteTime*/)
{
    OpenKey open;
    if (!Resolve(key, open))
        return ERROR_INVALID_HANDLE;
    // Every call lists all sub-keys again and picks one by index, so a key added or removed
    // between calls shifts the indexes a caller walks.
    std::vector<CString> names;
    LONG error = CRegistryStore::EnumKeys(open.path, names);
    if (error != ERROR_SUCCESS)
        return error;
    if (index >= names.size())
        return ERROR_NO_MORE_ITEMS;
    // No classes are stored, so a class buffer with room receives an empty string.
    if (keyClass && classLength && *classLength > 0) {
        keyClass[0] = '\0';
        *classLength = 0;
    }
    return CopyName(names[index], name, nameLength);
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD /*reserved*/,
    LPDWORD type, LPBYTE data, LPDWORD size)
{
    OpenKey open;
    if (!Resolve(key, open))
        return ERROR_INVALID_HANDLE;
    std::vector<RegistryValue> values;
    LONG error = CRegistryStore::EnumValues(open.path, values);
    if (error != ERROR_SUCCESS)
        return error;
    if (index >= values.size())
        return ERROR_NO_MORE_ITEMS;
    const RegistryValue& value = values[index];
    // The name is copied first; when it does not fit, the type and data outputs are left
    // untouched.
    error = CopyName(value.name, name, nameLength);
    if (error != ERROR_SUCCESS)
        return error;
    if (type)
        *type = value.type;
    return CopyOut(ExternalBytes(value), data, size);
}
