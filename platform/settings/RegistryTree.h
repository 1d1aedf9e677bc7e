// Internal to the registry: the registry in memory, its keys kept in order of
// their paths with their values, as one read or one locked step sees it.
// Reading it from the file's text and writing it back is
// RegistryFileFormat.cpp's; a step's calls on it are RegistryTransaction.cpp's;
// when the file is read and replaced is RegistryStore.cpp's.
#pragma once

#include "platform/settings/RegistryStore.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quibel_platform {

// The names of a key path, separated by '\' ("" has none).
std::vector<CString> SplitKeyPath(const CString& path);

// Names come to the program as zero-terminated texts: one holding a zero
// byte could never be asked for, and is refused as the system refuses it.
inline bool HoldsZeroByte(const std::string& name)
{
    return name.find('\0') != std::string::npos;
}

struct RegistryKey
{
    std::vector<CString> parts;
    std::vector<RegistryValue> values;

    RegistryValue* FindValue(const CString& name);
};

class CRegistryTree
{
public:
    using Keys = std::vector<RegistryKey>;

    // Reads the file's text (RegistryFileFormat.cpp).
    void Parse(const std::string& bytes);
    std::string Serialize() const;

    RegistryKey* Find(const std::vector<CString>& parts);

    // The key, created with every missing key above it. A new key's path
    // spells the keys above it as they already are, so a key that is only
    // written through its sub-keys keeps the case of its name.
    RegistryKey& Ensure(const std::vector<CString>& wanted, bool* created = nullptr);

    // Lines of the last Parse that were dropped or would not be written
    // back as they were.
    int UnreadLines() const { return m_unreadLines; }

    // The key itself and every key below it, in order.
    std::pair<Keys::iterator, Keys::iterator> Subtree(const std::vector<CString>& parts);

    void Erase(Keys::iterator first, Keys::iterator last) { m_keys.erase(first, last); }

    std::vector<CString> ChildNames(const std::vector<CString>& parts);

private:
    static bool IsInside(const std::vector<CString>& path, const std::vector<CString>& top);
    Keys::iterator LowerBound(const std::vector<CString>& parts);

    // Kept sorted by path; the root key (no parts) is always first.
    Keys m_keys {RegistryKey {}};
    int m_unreadLines = 0;
};

} // namespace quibel_platform

// The registry of one locked step and the writes made on it, which the
// failure hook is asked about before anything reaches the disk.
struct CRegistryTransaction::Impl
{
    // A step's own, or for a read the registry the last read parsed, which
    // no one changes: a read's step is given the transaction as const, and
    // its calls only look.
    std::shared_ptr<quibel_platform::CRegistryTree> registry;
    std::vector<std::pair<CString, CString>> writes;
};
