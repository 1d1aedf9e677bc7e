// A step's calls on the registry in memory: the checks on the caller's key
// paths and value names, the system's results, and the record of what was
// written, which the store asks the failure hook about. Reading the file and
// replacing it is the store's (RegistryStore.cpp); the keys themselves are
// RegistryTree.cpp's.
#include "platform/settings/RegistryTree.h"

#include "platform/errors/WinError.h"
#include "platform/settings/WinReg.h"

#include <algorithm>

using quibel_platform::CRegistryTree;
using quibel_platform::HoldsZeroByte;
using quibel_platform::RegistryKey;

namespace {

// Splits the path into key names and refuses any name that is empty or holds a zero byte. "A\\B"
// or "A\" give an empty name and fail, while "" gives no names and is valid as HKEY_CURRENT_USER
// itself.
bool ValidPath(const CString& path, std::vector<CString>& parts)
{
    parts = quibel_platform::SplitKeyPath(path);
    return std::none_of(parts.begin(), parts.end(),
        [](const CString& part) { return part.IsEmpty() || HoldsZeroByte(part.Str()); });
}

// The key an existing path names, as the calls that neither make nor remove
// a key answer for it.
LONG FindKey(
    CRegistryTree& registry, const CString& path, std::vector<CString>& parts, RegistryKey*& key)
{
    // Cleared first so a caller never keeps a key from an earlier call when the path is refused.
    key = nullptr;
    if (!ValidPath(path, parts))
        return ERROR_INVALID_PARAMETER;
    key = registry.Find(parts);
    // A missing key gives ERROR_KEY_DELETED here, whereas QueryValue answers ERROR_FILE_NOT_FOUND
    // for it.
    return key ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

} // namespace

CRegistryTransaction::CRegistryTransaction()
    : m_impl(std::make_unique<Impl>())
{
}

CRegistryTransaction::~CRegistryTransaction() = default;

BOOL CRegistryTransaction::KeyExists(const CString& path) const
{
    std::vector<CString> parts;
    // A refused path reads as a missing key rather than as an error.
    return ValidPath(path, parts) && m_impl->registry->Find(parts) != nullptr;
}

LONG CRegistryTransaction::CreateKey(const CString& path, BOOL* created)
{
    if (created)
        *created = FALSE;
    std::vector<CString> parts;
    if (!ValidPath(path, parts))
        return ERROR_INVALID_PARAMETER;
    bool isNew = false;
    // Ensure makes every missing key above as well. Only a key that is new itself is recorded,
    // with an empty value name, so creating a key that exists records no write.
    m_impl->registry->Ensure(parts, &isNew);
    if (isNew)
        m_impl->writes.emplace_back(path, CString());
    if (created)
        *created = isNew ? TRUE : FALSE;
    return ERROR_SUCCESS;
}

LONG CRegistryTransaction::DeleteKey(const CString& path, BOOL recursive)
{
    std::vector<CString> parts;
    // No names means HKEY_CURRENT_USER itself, which cannot be deleted.
    if (!ValidPath(path, parts) || parts.empty())
        return ERROR_INVALID_PARAMETER;
    CRegistryTree& registry = *m_impl->registry;
    if (!registry.Find(parts))
        return ERROR_FILE_NOT_FOUND;
    auto range = registry.Subtree(parts);
    // The range holds the key and everything below it, so more than one entry means sub-keys.
    // Deleting "A" while "A\B" exists gives two entries and is refused.
    if (!recursive && range.second - range.first > 1)
        return ERROR_ACCESS_DENIED;
    registry.Erase(range.first, range.second);
    m_impl->writes.emplace_back(path, CString());
    return ERROR_SUCCESS;
}

LONG CRegistryTransaction::ClearKey(const CString& path)
{
    std::vector<CString> parts;
    if (!ValidPath(path, parts))
        return ERROR_INVALID_PARAMETER;
    CRegistryTree& registry = *m_impl->registry;
    RegistryKey* key = registry.Find(parts);
    if (!key)
        return ERROR_FILE_NOT_FOUND;
    key->values.clear();
    auto range = registry.Subtree(parts);
    // The key sorts first in its own range, so skipping one entry keeps the key and erases only
    // what lies below it.
    registry.Erase(range.first + 1, range.second);
    m_impl->writes.emplace_back(path, CString());
    return ERROR_SUCCESS;
}

LONG CRegistryTransaction::QueryValue(
    const CString& path, const CString& name, RegistryValue& value) const
{
    std::vector<CString> parts;
    if (!ValidPath(path, parts))
        return ERROR_INVALID_PARAMETER;
    RegistryKey* key = m_impl->registry->Find(parts);
    // A missing key and a missing value give the same result.
    RegistryValue* found = key ? key->FindValue(name) : nullptr;
    if (!found)
        return ERROR_FILE_NOT_FOUND;
    value = *found;
    return ERROR_SUCCESS;
}

LONG CRegistryTransaction::SetValue(const CString& path, const RegistryValue& value, BOOL createKey)
{
    std::vector<CString> parts;
    // An empty value name is allowed; only a zero byte in it is refused.
    if (!ValidPath(path, parts) || HoldsZeroByte(value.name.Str()))
        return ERROR_INVALID_PARAMETER;
    CRegistryTree& registry = *m_impl->registry;
    // A key that Ensure makes here is not recorded apart: the one write below, under the value's
    // name, stands for both.
    RegistryKey* key = createKey ? &registry.Ensure(parts) : registry.Find(parts);
    if (!key)
        return ERROR_KEY_DELETED;
    if (RegistryValue* existing = key->FindValue(value.name)) {
        // The name keeps the spelling it was created with, as in the system.
        existing->type = value.type;
        existing->data = value.data;
    } else {
        // New values go at the end, which is the stored order EnumValues returns.
        key->values.push_back(value);
    }
    // Recorded even when the value is unchanged.
    m_impl->writes.emplace_back(path, value.name);
    return ERROR_SUCCESS;
}

LONG CRegistryTransaction::DeleteValue(const CString& path, const CString& name)
{
    std::vector<CString> parts;
    RegistryKey* key = nullptr;
    if (const LONG result = FindKey(*m_impl->registry, path, parts, key); result != ERROR_SUCCESS)
        return result;
    const RegistryValue* found = key->FindValue(name);
    if (!found)
        return ERROR_FILE_NOT_FOUND;
    // FindValue returns a pointer into the vector; its distance from data() is the index to erase.
    key->values.erase(key->values.begin() + (found - key->values.data()));
    m_impl->writes.emplace_back(path, name);
    return ERROR_SUCCESS;
}

LONG CRegistryTransaction::EnumKeys(const CString& path, std::vector<CString>& names) const
{
    names.clear();
    std::vector<CString> parts;
    RegistryKey* key = nullptr;
    if (const LONG result = FindKey(*m_impl->registry, path, parts, key); result != ERROR_SUCCESS)
        return result;
    // The tree's order makes these names ascending without case, spelled as stored.
    names = m_impl->registry->ChildNames(parts);
    return ERROR_SUCCESS;
}

LONG CRegistryTransaction::EnumValues(const CString& path, std::vector<RegistryValue>& values) const
{
    values.clear();
    std::vector<CString> parts;
    RegistryKey* key = nullptr;
    if (const LONG result = FindKey(*m_impl->registry, path, parts, key); result != ERROR_SUCCESS)
        return result;
    // A copy, so later changes in the step do not reach the caller's vector.
    values = key->values;
    return ERROR_SUCCESS;
}
