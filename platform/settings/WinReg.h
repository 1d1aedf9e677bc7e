// The Windows registry calls over the per-user registry of RegistryStore.h.
// HKEY values are entries of a handle table, never pointers, so a stale or
// forged handle fails with ERROR_INVALID_HANDLE. Only the per-user branch
// exists: HKEY_CURRENT_USER, and HKEY_CLASSES_ROOT as its Software\Classes.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>

using REGSAM = DWORD;
using PHKEY = HKEY*;

inline HKEY PredefinedRegistryKey(std::uintptr_t value)
{
    return reinterpret_cast<HKEY>(value);
}
#define HKEY_CLASSES_ROOT PredefinedRegistryKey(0x80000000u)
#define HKEY_CURRENT_USER PredefinedRegistryKey(0x80000001u)

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr DWORD ERROR_BADKEY = 1010;
constexpr DWORD ERROR_KEY_DELETED = 1018;

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
    REGSAM access, void* security, PHKEY result, LPDWORD disposition);
LONG RegCloseKey(HKEY key);
// A REG_SZ value comes back with its terminating zero; `size` counts it.
LONG RegQueryValueExA(
    HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
// A REG_SZ value is stored up to its first zero byte; REG_DWORD takes exactly 4 bytes.
LONG RegSetValueExA(
    HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValueA(HKEY key, LPCSTR valueName);
// Refuses a key that still has sub-keys (ERROR_ACCESS_DENIED).
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);
// Deletes the sub-key with everything below it; with no sub-key, empties the key.
LONG RegDeleteTreeA(HKEY key, LPCSTR subKey);
// `nameLength`: the buffer size on entry, the name's length without its zero on return.
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved,
    LPSTR keyClass, LPDWORD classLength, void* lastWriteTime);
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved,
    LPDWORD type, LPBYTE data, LPDWORD size);

inline LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result)
{
    return RegOpenKeyExA(key, subKey, options, access, result);
}
inline LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
    REGSAM access, void* security, PHKEY result, LPDWORD disposition)
{
    return RegCreateKeyExA(
        key, subKey, reserved, keyClass, options, access, security, result, disposition);
}
inline LONG RegQueryValueEx(
    HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size)
{
    return RegQueryValueExA(key, valueName, reserved, type, data, size);
}
inline LONG RegSetValueEx(
    HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    return RegSetValueExA(key, valueName, reserved, type, data, size);
}
inline LONG RegDeleteValue(HKEY key, LPCSTR valueName)
{
    return RegDeleteValueA(key, valueName);
}
inline LONG RegDeleteKey(HKEY key, LPCSTR subKey)
{
    return RegDeleteKeyA(key, subKey);
}
inline LONG RegDeleteTree(HKEY key, LPCSTR subKey)
{
    return RegDeleteTreeA(key, subKey);
}
inline LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved,
    LPSTR keyClass, LPDWORD classLength, void* lastWriteTime)
{
    return RegEnumKeyExA(
        key, index, name, nameLength, reserved, keyClass, classLength, lastWriteTime);
}
inline LONG RegEnumValue(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved,
    LPDWORD type, LPBYTE data, LPDWORD size)
{
    return RegEnumValueA(key, index, name, nameLength, reserved, type, data, size);
}
