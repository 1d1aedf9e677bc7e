/*
 * Implements the per-user profile settings on top of CRegistryStore: the key, profile and
 * application names are kept under one mutex, and each read or write turns a section into a
 * registry path through SectionPath. Reads ask the store for the value and fall back to the
 * caller's default unless the value exists with the expected type (and, for integers, exactly four
 * bytes). Writes build a RegistryValue of the matching type and hand it to
 * CRegistryStore::SetValue. The pointer form of GetProfileBinary is a copy of the vector form's
 * result.
 */
#include "platform/settings/AppProfile.h"

#include "platform/errors/WinError.h"
#include "platform/settings/RegistryStore.h"
#include "platform/settings/WinReg.h"

#include <cstring>

void CAppProfile::SetRegistryKey(const char* registryKey)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_registryKey = registryKey ? registryKey : "";
    // The profile name takes the application name as it stands now, so SetAppName must be called
    // before SetRegistryKey for that name to be used.
    m_profileName = m_appName;
}

void CAppProfile::SetProfileName(const char* profileName)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_profileName = profileName ? profileName : "";
}

void CAppProfile::SetAppName(const char* appName)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_appName = appName ? appName : "";
}

CString CAppProfile::GetRegistryKey() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_registryKey;
}

CString CAppProfile::GetProfileName() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_profileName;
}

CString CAppProfile::GetAppRegistryPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_registryKey.IsEmpty())
        return CString();
    // For example, key "Quibel" and profile "App" give "Software\Quibel\App".
    return "Software\\" + m_registryKey + "\\" + m_profileName;
}

CString CAppProfile::SectionPath(const char* section) const
{
    // The lock is taken only inside GetAppRegistryPath, so this never holds the mutex twice; a
    // null or empty section yields the application path itself.
    CString path = GetAppRegistryPath();
    if (path.IsEmpty() || !section || !*section)
        return path;
    return path + "\\" + section;
}

UINT CAppProfile::GetProfileInt(const char* section, const char* entry, int defaultValue) const
{
    CString path = SectionPath(section);
    RegistryValue value;
    if (path.IsEmpty() || CRegistryStore::QueryValue(path, CString(entry), value) != ERROR_SUCCESS
        || value.type != REG_DWORD || value.data.size() != 4)
        return static_cast<UINT>(defaultValue);
    // The four stored bytes are read as little-endian: bytes 2A 00 00 00 give 42, as the loop
    // starts from the highest byte at index 3.
    UINT number = 0;
    for (int i = 3; i >= 0; --i)
        number
            = (number << 8) | static_cast<unsigned char>(value.data[static_cast<std::size_t>(i)]);
    return number;
}

BOOL CAppProfile::WriteProfileInt(const char* section, const char* entry, int value)
{
    CString path = SectionPath(section);
    if (path.IsEmpty() || !entry)
        return FALSE;
    RegistryValue stored;
    stored.name = entry;
    stored.type = REG_DWORD;
    // A negative value keeps its two's-complement bits, so -1 is stored as FF FF FF FF and reads
    // back as 0xFFFFFFFF.
    auto number = static_cast<UINT>(value);
    for (int i = 0; i < 4; ++i)
        stored.data.push_back(static_cast<char>((number >> (8 * i)) & 0xFF));
    return CRegistryStore::SetValue(path, stored, TRUE) == ERROR_SUCCESS;
}

CString CAppProfile::GetProfileString(
    const char* section, const char* entry, const char* defaultValue) const
{
    CString path = SectionPath(section);
    RegistryValue value;
    if (path.IsEmpty() || CRegistryStore::QueryValue(path, CString(entry), value) != ERROR_SUCCESS
        || value.type != REG_SZ)
        return CString(defaultValue);
    return CString(value.data);
}

BOOL CAppProfile::WriteProfileString(const char* section, const char* entry, const char* value)
{
    CString path = SectionPath(section);
    if (path.IsEmpty())
        return FALSE;
    if (!entry) {
        // The section goes with everything in it; a missing one is no failure.
        LONG error = CRegistryStore::DeleteKey(path, TRUE);
        return error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND;
    }
    if (!value)
        return CRegistryStore::DeleteValue(path, CString(entry)) == ERROR_SUCCESS;
    RegistryValue stored;
    stored.name = entry;
    stored.type = REG_SZ;
    stored.data = value;
    return CRegistryStore::SetValue(path, stored, TRUE) == ERROR_SUCCESS;
}

BOOL CAppProfile::GetProfileBinary(
    const char* section, const char* entry, BYTE** data, UINT* bytes) const
{
    if (!data || !bytes)
        return FALSE;
    *data = nullptr;
    *bytes = 0;
    std::vector<BYTE> stored;
    if (!GetProfileBinary(section, entry, stored))
        return FALSE;
    *data = new BYTE[stored.empty() ? 1 : stored.size()];
    if (!stored.empty())
        std::memcpy(*data, stored.data(), stored.size());
    *bytes = static_cast<UINT>(stored.size());
    return TRUE;
}

BOOL CAppProfile::GetProfileBinary(
    const char* section, const char* entry, std::vector<BYTE>& data) const
{
    // Cleared first, so every failing path leaves the vector empty.
    data.clear();
    CString path = SectionPath(section);
    RegistryValue value;
    if (path.IsEmpty() || CRegistryStore::QueryValue(path, CString(entry), value) != ERROR_SUCCESS
        || value.type != REG_BINARY)
        return FALSE;
    data.assign(value.data.begin(), value.data.end());
    return TRUE;
}

BOOL CAppProfile::WriteProfileBinary(
    const char* section, const char* entry, const BYTE* data, UINT bytes)
{
    CString path = SectionPath(section);
    // A null buffer is accepted only with zero bytes, which stores an empty binary value.
    if (path.IsEmpty() || !entry || (!data && bytes > 0))
        return FALSE;
    RegistryValue stored;
    stored.name = entry;
    stored.type = REG_BINARY;
    if (data)
        stored.data.assign(reinterpret_cast<const char*>(data), bytes);
    return CRegistryStore::SetValue(path, stored, TRUE) == ERROR_SUCCESS;
}

CAppProfile& AfxGetAppProfile()
{
    // A function-local static is constructed once, on the first call, and C++ makes that
    // construction thread-safe.
    static CAppProfile profile;
    return profile;
}
