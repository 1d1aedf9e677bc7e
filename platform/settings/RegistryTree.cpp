// The registry in memory: key paths and the keys kept in their order, found,
// made and removed with the keys below them. What the file's text says is
// RegistryFileFormat.cpp's; the checks on a caller's paths and names are the
// transaction's (RegistryTransaction.cpp).
#include "platform/settings/RegistryTree.h"

#include <algorithm>

namespace quibel_platform {

namespace {

// Compares name by name without case, and puts a path before any longer path that it begins. The
// order runs "A", "A\B", "AB", so a key and all the keys below it sit together, which Subtree
// depends on.
int ComparePaths(const std::vector<CString>& a, const std::vector<CString>& b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        int c = a[i].CompareNoCase(b[i]);
        if (c != 0)
            return c;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace

// Each '\' ends a name. "A\B" gives "A" and "B", and "A\" gives "A" and an empty name. "" gives
// one empty name, which is dropped so that it means no names at all.
std::vector<CString> SplitKeyPath(const CString& path)
{
    std::vector<CString> parts;
    int start = 0;
    for (;;) {
        int slash = path.Find('\\', start);
        if (slash < 0) {
            parts.push_back(path.Mid(start));
            break;
        }
        parts.push_back(path.Mid(start, slash - start));
        start = slash + 1;
    }
    if (parts.size() == 1 && parts[0].IsEmpty())
        parts.clear();
    return parts;
}

RegistryValue* RegistryKey::FindValue(const CString& name)
{
    for (RegistryValue& value : values) {
        // Returns the first value whose name matches without case; SetValue never adds a second
        // one.
        if (value.name.CompareNoCase(name) == 0)
            return &value;
    }
    return nullptr;
}

RegistryKey* CRegistryTree::Find(const std::vector<CString>& parts)
{
    auto it = LowerBound(parts);
    // Found only when the first key that does not sort before the path equals it without case.
    return (it != m_keys.end() && ComparePaths(it->parts, parts) == 0) ? &*it : nullptr;
}

RegistryKey& CRegistryTree::Ensure(const std::vector<CString>& wanted, bool* created)
{
    if (created)
        *created = false;
    std::vector<CString> parts = wanted;
    // Depth 0 is the root, which is always present. Each prefix that exists lends its stored
    // spelling to the path. With "Software" present, wanted "SOFTWARE\X" becomes "Software\X", and
    // the new key is inserted with that spelling at its sorted place.
    for (std::size_t depth = 0; depth <= parts.size(); ++depth) {
        std::vector<CString> prefix(parts.begin(), parts.begin() + static_cast<long>(depth));
        auto it = LowerBound(prefix);
        if (it != m_keys.end() && ComparePaths(it->parts, prefix) == 0) {
            if (depth > 0)
                parts[depth - 1] = it->parts[depth - 1];
            continue;
        }
        m_keys.insert(it, RegistryKey {prefix, {}});
        if (created && depth == parts.size())
            *created = true;
    }
    // Every prefix now exists, so Find cannot miss.
    return *Find(parts);
}

std::pair<CRegistryTree::Keys::iterator, CRegistryTree::Keys::iterator> CRegistryTree::Subtree(
    const std::vector<CString>& parts)
{
    auto first = LowerBound(parts);
    auto last = first;
    // Relies on ComparePaths keeping a key's sub-keys right after it. When the key is missing, the
    // range starts where the key would sort.
    while (last != m_keys.end() && IsInside(last->parts, parts))
        ++last;
    return {first, last};
}

std::vector<CString> CRegistryTree::ChildNames(const std::vector<CString>& parts)
{
    std::vector<CString> names;
    auto range = Subtree(parts);
    for (auto it = range.first; it != range.second; ++it) {
        // Keeps only keys one level deeper; keys further down are skipped.
        if (it->parts.size() == parts.size() + 1)
            names.push_back(it->parts.back());
    }
    return names;
}

bool CRegistryTree::IsInside(const std::vector<CString>& path, const std::vector<CString>& top)
{
    // A path is inside itself, and an empty top contains every key.
    if (path.size() < top.size())
        return false;
    for (std::size_t i = 0; i < top.size(); ++i) {
        if (path[i].CompareNoCase(top[i]) != 0)
            return false;
    }
    return true;
}

CRegistryTree::Keys::iterator CRegistryTree::LowerBound(const std::vector<CString>& parts)
{
    return std::lower_bound(m_keys.begin(), m_keys.end(), parts,
        [](const RegistryKey& key, const std::vector<CString>& p) {
            return ComparePaths(key.parts, p) < 0;
        });
}

} // namespace quibel_platform
