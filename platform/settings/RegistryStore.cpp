#include "platform/settings/RegistryStore.h"

#include "platform/errors/ErrorText.h"
#include "platform/errors/WinError.h"
#include "platform/files/AtomicFile.h"
#include "platform/process/HookSlot.h"
#include "platform/settings/SettingsFileIo.h"
#include "platform/settings/SettingsLock.h"
#include "platform/settings/WinReg.h"
#include "platform/text/Ascii.h"
#include "platform/text/CodePage.h"
#include "platform/text/Mbcs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <utility>

// The file is UTF-8 text, one item a line:
//
//   [Software\Dorvane\Quibel Korvelle\Options]
//   "DefaultFile"="/home/user/ブックマーク.qbd"
//   "AutoSaveTime"=dword:0002bf20
//   "BarState"=hex:0c,00,ff
//   @="the key's default value"
//
// Texts are the program's code page 932 bytes: each character that converts
// to Unicode and back unchanged is written as UTF-8, every other byte (and
// '%', '"' and control bytes) as "%XX", so every value reads back exactly.

namespace {

CHookSlot<RegistryWriteFailureHook> g_failureHook;

bool InjectedFailure(const CString& keyPath, const CString& valueName)
{
    const RegistryWriteFailureHook hook = g_failureHook.Get();
    return hook && hook(keyPath, valueName);
}

const char kFileName[] = "registry";
// Where a registry that did not read cleanly is kept before its first rewrite.
const char kUnreadableCopySuffix[] = ".unreadable";
// The first line the registry writes; any other comment is the user's.
const char kHeaderLine[] = "; HKEY_CURRENT_USER";
const char kFolderName[] = "Dorvane";

std::string ConfigHome()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return config;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.config";
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir
        && found->pw_dir[0] == '/')
        return std::string(found->pw_dir) + "/.config";
    return std::string();
}

// --- Texts on disk ---------------------------------------------------------

void AppendEscaped(std::string& out, unsigned char byte)
{
    char escape[4];
    std::snprintf(escape, sizeof escape, "%%%02X", byte);
    out += escape;
}

std::string EncodeText(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = Cp932CharLength(text.data() + i, text.size() - i);
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data() + i);
        if (n == 1 && bytes[0] < 0x80) {
            unsigned char b = bytes[0];
            if (b >= 0x20 && b < 0x7F && b != '%' && b != '"')
                out += static_cast<char>(b);
            else
                AppendEscaped(out, b);
        } else {
            char16_t unit = Cp932ToUnicode(bytes, n);
            unsigned char back[2] = {0, 0};
            // Private-use characters (the user-defined area, the single bytes
            // without a character) would be invisible in the file.
            bool visible = unit >= 0xA0 && (unit < 0xE000 || unit > 0xF8FF);
            bool exact = visible && Cp932FromUnicode(unit, back) == static_cast<int>(n)
                && std::memcmp(back, bytes, n) == 0;
            if (exact) {
                out += Utf16ToUtf8(std::u16string(1, unit));
            } else {
                for (std::size_t k = 0; k < n; ++k)
                    AppendEscaped(out, bytes[k]);
            }
        }
        i += n;
    }
    return out;
}

// `lossy` is set when some text has no code page 932 form (or is no UTF-8),
// so that writing it back would change it.
std::string DecodeText(const std::string& text, bool& lossy)
{
    std::string out;
    std::string run;
    auto takeRun = [&] {
        std::string converted = Utf8ToCp932(run);
        if (Cp932ToUtf8(converted) != run)
            lossy = true;
        out += converted;
        run.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0
            && HexValue(text[i + 2]) >= 0) {
            takeRun();
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            run += text[i];
        }
    }
    takeRun();
    return out;
}

// --- The registry in memory ------------------------------------------------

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

CString JoinKeyPath(const std::vector<CString>& parts, std::size_t count)
{
    CString path;
    for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
        if (i > 0)
            path += '\\';
        path += parts[i];
    }
    return path;
}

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

struct Key
{
    std::vector<CString> parts;
    std::vector<RegistryValue> values;

    RegistryValue* FindValue(const CString& name)
    {
        for (RegistryValue& value : values) {
            if (value.name.CompareNoCase(name) == 0)
                return &value;
        }
        return nullptr;
    }
};

class Registry
{
public:
    void Parse(const std::string& bytes);
    std::string Serialize() const;

    Key* Find(const std::vector<CString>& parts)
    {
        auto it = LowerBound(parts);
        return (it != m_keys.end() && ComparePaths(it->parts, parts) == 0) ? &*it : nullptr;
    }

    // The key, created with every missing key above it. A new key's path
    // spells the keys above it as they already are, so a key that is only
    // written through its sub-keys keeps the case of its name.
    Key& Ensure(const std::vector<CString>& wanted, bool* created = nullptr)
    {
        if (created)
            *created = false;
        std::vector<CString> parts = wanted;
        for (std::size_t depth = 0; depth <= parts.size(); ++depth) {
            std::vector<CString> prefix(parts.begin(), parts.begin() + static_cast<long>(depth));
            auto it = LowerBound(prefix);
            if (it != m_keys.end() && ComparePaths(it->parts, prefix) == 0) {
                if (depth > 0)
                    parts[depth - 1] = it->parts[depth - 1];
                continue;
            }
            m_keys.insert(it, Key {prefix, {}});
            if (created && depth == parts.size())
                *created = true;
        }
        return *Find(parts);
    }

    // Lines of the last Parse that were dropped or would not be written
    // back as they were.
    int UnreadLines() const { return m_unreadLines; }

    // The key itself and every key below it, in order.
    std::pair<std::vector<Key>::iterator, std::vector<Key>::iterator> Subtree(
        const std::vector<CString>& parts)
    {
        auto first = LowerBound(parts);
        auto last = first;
        while (last != m_keys.end() && IsInside(last->parts, parts))
            ++last;
        return {first, last};
    }

    void Erase(std::vector<Key>::iterator first, std::vector<Key>::iterator last)
    {
        m_keys.erase(first, last);
    }

    std::vector<CString> ChildNames(const std::vector<CString>& parts)
    {
        std::vector<CString> names;
        auto range = Subtree(parts);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->parts.size() == parts.size() + 1)
                names.push_back(it->parts.back());
        }
        return names;
    }

private:
    static bool IsInside(const std::vector<CString>& path, const std::vector<CString>& top)
    {
        if (path.size() < top.size())
            return false;
        for (std::size_t i = 0; i < top.size(); ++i) {
            if (path[i].CompareNoCase(top[i]) != 0)
                return false;
        }
        return true;
    }

    std::vector<Key>::iterator LowerBound(const std::vector<CString>& parts)
    {
        return std::lower_bound(
            m_keys.begin(), m_keys.end(), parts, [](const Key& key, const std::vector<CString>& p) {
                return ComparePaths(key.parts, p) < 0;
            });
    }

    // Kept sorted by path; the root key (no parts) is always first.
    std::vector<Key> m_keys {Key {}};
    int m_unreadLines = 0;
};

bool ParseQuoted(const std::string& line, std::size_t& pos, std::string& text, bool& lossy)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    std::size_t close = line.find('"', pos + 1);
    if (close == std::string::npos)
        return false;
    text = DecodeText(line.substr(pos + 1, close - pos - 1), lossy);
    pos = close + 1;
    return true;
}

// Names come to the program as zero-terminated texts: one holding a zero
// byte could never be asked for, and is refused as the system refuses it.
bool HoldsZeroByte(const std::string& name)
{
    return name.find('\0') != std::string::npos;
}

bool ParseHexBytes(const std::string& text, std::string& out)
{
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        if (i + 1 >= text.size() || HexValue(text[i]) < 0 || HexValue(text[i + 1]) < 0)
            return false;
        out += static_cast<char>(HexValue(text[i]) * 16 + HexValue(text[i + 1]));
        i += 2;
        if (i < text.size()) {
            if (text[i] != ',')
                return false;
            ++i;
        }
    }
    return true;
}

// False for a line that cannot be read; `lossy` for one that reads but
// would not be written back the same.
bool ParseValueLine(const std::string& line, RegistryValue& value, bool& lossy)
{
    std::size_t pos = 0;
    std::string name;
    if (line[0] == '@') {
        pos = 1;
    } else if (!ParseQuoted(line, pos, name, lossy) || HoldsZeroByte(name)) {
        return false;
    }
    if (pos >= line.size() || line[pos] != '=')
        return false;
    ++pos;
    value.name = CString(name);
    std::string rest = line.substr(pos);
    if (!rest.empty() && rest[0] == '"') {
        std::size_t p = 0;
        std::string text;
        if (!ParseQuoted(rest, p, text, lossy) || p != rest.size())
            return false;
        value.type = REG_SZ;
        value.data = text;
        return true;
    }
    if (rest.compare(0, 6, "dword:") == 0) {
        std::string digits = rest.substr(6);
        if (digits.size() != 8)
            return false;
        DWORD number = 0;
        for (char c : digits) {
            if (HexValue(c) < 0)
                return false;
            number = number * 16 + static_cast<DWORD>(HexValue(c));
        }
        value.type = REG_DWORD;
        value.data.assign(4, '\0');
        for (int i = 0; i < 4; ++i)
            value.data[static_cast<std::size_t>(i)] = static_cast<char>((number >> (8 * i)) & 0xFF);
        return true;
    }
    if (rest.compare(0, 4, "hex:") == 0) {
        value.type = REG_BINARY;
        return ParseHexBytes(rest.substr(4), value.data);
    }
    if (rest.compare(0, 4, "hex(") == 0) {
        std::size_t close = rest.find("):");
        if (close == std::string::npos || close == 4)
            return false;
        DWORD type = 0;
        for (std::size_t i = 4; i < close; ++i) {
            if (HexValue(rest[i]) < 0 || close - 4 > 8)
                return false;
            type = type * 16 + static_cast<DWORD>(HexValue(rest[i]));
        }
        value.type = type;
        if (!ParseHexBytes(rest.substr(close + 2), value.data))
            return false;
        // Texts are kept without their terminating zero.
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            std::size_t zero = value.data.find('\0');
            if (zero != std::string::npos)
                value.data.resize(zero);
        }
        return true;
    }
    return false;
}

void Registry::Parse(const std::string& bytes)
{
    m_keys.assign(1, Key {});
    m_unreadLines = 0;
    bool inKey = false;
    std::vector<CString> current;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        // Each line counted here is dropped (or changed) by the next write.
        if (line[0] == ';') {
            if (line != kHeaderLine)
                ++m_unreadLines;
            continue;
        }
        bool lossy = false;
        if (line[0] == '[') {
            inKey = false;
            if (line.back() != ']') {
                ++m_unreadLines;
                continue;
            }
            current = SplitKeyPath(CString(DecodeText(line.substr(1, line.size() - 2), lossy)));
            inKey = std::none_of(current.begin(), current.end(),
                [](const CString& part) { return part.IsEmpty() || HoldsZeroByte(part.Str()); });
            if (inKey)
                Ensure(current);
            if (!inKey || lossy)
                ++m_unreadLines;
            continue;
        }
        RegistryValue value;
        if (!inKey || !ParseValueLine(line, value, lossy)) {
            ++m_unreadLines;
            continue;
        }
        if (lossy)
            ++m_unreadLines;
        Key* key = Find(current);
        // The first of two values with the same name wins.
        if (key->FindValue(value.name))
            ++m_unreadLines;
        else
            key->values.push_back(std::move(value));
    }
}

std::string Registry::Serialize() const
{
    std::string out = std::string(kHeaderLine) + "\n";
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        const Key& key = m_keys[i];
        // A key without values that has keys below it exists through them.
        if (key.values.empty() && i + 1 < m_keys.size() && IsInside(m_keys[i + 1].parts, key.parts))
            continue;
        out += "\n[";
        out += EncodeText(JoinKeyPath(key.parts, key.parts.size()).Str());
        out += "]\n";
        for (const RegistryValue& value : key.values) {
            if (value.name.IsEmpty()) {
                out += '@';
            } else {
                out += '"';
                out += EncodeText(value.name.Str());
                out += '"';
            }
            out += '=';
            char buffer[32];
            if (value.type == REG_SZ) {
                out += '"';
                out += EncodeText(value.data);
                out += '"';
            } else if (value.type == REG_DWORD && value.data.size() == 4) {
                DWORD number = 0;
                for (int i = 3; i >= 0; --i)
                    number = (number << 8)
                        | static_cast<unsigned char>(value.data[static_cast<std::size_t>(i)]);
                std::snprintf(buffer, sizeof buffer, "dword:%08x", number);
                out += buffer;
            } else {
                if (value.type == REG_BINARY)
                    std::snprintf(buffer, sizeof buffer, "hex:");
                else
                    std::snprintf(buffer, sizeof buffer, "hex(%x):", value.type);
                out += buffer;
                for (std::size_t i = 0; i < value.data.size(); ++i) {
                    std::snprintf(buffer, sizeof buffer, i == 0 ? "%02x" : ",%02x",
                        static_cast<unsigned char>(value.data[i]));
                    out += buffer;
                }
            }
            out += '\n';
        }
    }
    return out;
}

bool ValidPath(const CString& path, std::vector<CString>& parts)
{
    parts = SplitKeyPath(path);
    return std::none_of(parts.begin(), parts.end(),
        [](const CString& part) { return part.IsEmpty() || HoldsZeroByte(part.Str()); });
}

// Keeps the registry as it is on disk beside it before a write drops what
// could not be read, and says so. One copy: once rewritten, the registry
// reads cleanly and is not copied again.
LONG KeepUnreadableCopy(
    const CSettingsFolder& folder, const std::string& file, const std::string& bytes)
{
    const CString copy = FromFileSystemPath(file + kUnreadableCopySuffix);
    CAtomicFile out;
    if (!out.OpenInFolder(folder.GetDescriptor(), copy, TRUE)
        || !out.Write(bytes.data(), bytes.size()) || !out.Commit())
        return ErrorFromErrno(out.GetErrno());
    CString text;
    text.Format("設定ファイル %s に読めない行があったため、書き換える前の内容を %s に残しました",
        FromFileSystemPath(file).GetString(), copy.GetString());
    NoticeSettings(text);
    return ERROR_SUCCESS;
}

// The registry as the last read parsed it, with the file's bytes it came
// from. Reads far outnumber writes (a start reads several hundred values),
// and parsing the file is most of a read: a read still takes the file's
// bytes each time, so that a change by any process shows at once, but where
// they are the bytes parsed last it takes that registry as it is.
struct ParsedRegistry
{
    std::mutex lock;
    std::string bytes;
    std::shared_ptr<const Registry> registry;
};

// Never destroyed: a read may come while the process's objects go.
ParsedRegistry& LastParsed()
{
    static auto* parsed = new ParsedRegistry;
    return *parsed;
}

// The registry's bytes as a read or a write may use them, from the user's
// settings folder once it is taken: none when the file is not the user's
// own (and the user is told), so that nothing another user put there is
// ever taken for the user's settings. `entry` says what was found.
int ReadRegistryBytes(const CSettingsFolder& folder, std::string& bytes, SettingsEntry& entry)
{
    const int error = folder.ReadTrustedFile(kFileName, bytes, entry);
    NoticeSettingsEntry(CRegistryStore::GetFilePath(), entry);
    return error;
}

std::shared_ptr<const Registry> Load()
{
    std::string bytes;
    // An unreadable registry reads as an empty one: every value has its default.
    const std::string path = CRegistryStore::GetFolderPath();
    CSettingsFolder folder(path, FolderLink::OnlyTheUsers);
    SettingsEntry entry = SettingsEntry::Missing;
    if (!path.empty() && TakeUsersSettingsFolder(folder, path) == 0)
        ReadRegistryBytes(folder, bytes, entry);
    ParsedRegistry& last = LastParsed();
    {
        std::lock_guard<std::mutex> hold(last.lock);
        if (last.registry && last.bytes == bytes)
            return last.registry;
    }
    auto registry = std::make_shared<Registry>();
    registry->Parse(bytes);
    std::lock_guard<std::mutex> hold(last.lock);
    last.bytes = std::move(bytes);
    last.registry = registry;
    return registry;
}

} // namespace

// The registry of one locked step and the writes made on it, which the
// failure hook is asked about before anything reaches the disk.
struct CRegistryTransaction::Impl
{
    // A step's own, or for a read the registry the last read parsed, which
    // no one changes: a read's step is given the transaction as const, and
    // its calls only look.
    std::shared_ptr<Registry> registry;
    std::vector<std::pair<CString, CString>> writes;
};

// One locked step: read the registry again, let the step change it in memory,
// replace the file once. Nothing is written when the step fails or changes
// nothing.
LONG CRegistryStore::Transact(const std::function<LONG(CRegistryTransaction&)>& step)
{
    // The folder is judged before the lock is taken, and the lock is one
    // that only the user can hold.
    const CSettingsLock lock;
    if (!lock.IsLocked())
        return ErrorFromErrno(lock.GetErrno());
    const CSettingsFolder& held = lock.GetFolder();
    std::string file = CRegistryStore::GetFilePath();
    std::string bytes;
    SettingsEntry entry = SettingsEntry::Missing;
    int error = ReadRegistryBytes(held, bytes, entry);
    // Writing what could not be read would erase every other value; a
    // folder in the registry's place cannot be replaced, nor the user's own
    // file that could not be kept aside (the user was told).
    if (error != 0 && error != ENOENT)
        return ErrorFromErrno(error);
    if (entry == SettingsEntry::Folder || entry == SettingsEntry::NotKept)
        return ERROR_ACCESS_DENIED;
    CRegistryTransaction transaction;
    transaction.m_impl->registry = std::make_shared<Registry>();
    Registry& registry = *transaction.m_impl->registry;
    registry.Parse(bytes);
    LONG result = step(transaction);
    if (result != ERROR_SUCCESS)
        return result;
    if (transaction.m_impl->writes.empty())
        return ERROR_SUCCESS;
    if (registry.UnreadLines() > 0) {
        if (LONG kept = KeepUnreadableCopy(held, file, bytes))
            return kept;
    }
    std::string text = registry.Serialize();
    // The registry holds passwords (the password key, a proxy's user and
    // password): only the user may read it, whatever its folder allows. A
    // link under its name is replaced, never followed to another file.
    CAtomicFile out;
    if (!out.OpenInFolder(held.GetDescriptor(), FromFileSystemPath(file), TRUE)
        || !out.Write(text.data(), text.size()))
        return ErrorFromErrno(out.GetErrno());
    for (const auto& write : transaction.m_impl->writes) {
        if (InjectedFailure(write.first, write.second)) {
            out.Abort();
            return ERROR_DISK_FULL;
        }
    }
    if (!out.Commit())
        return ErrorFromErrno(out.GetErrno());
    return ERROR_SUCCESS;
}

LONG CRegistryStore::Read(const std::function<LONG(const CRegistryTransaction&)>& step)
{
    CRegistryTransaction transaction;
    transaction.m_impl->registry = std::const_pointer_cast<Registry>(Load());
    return step(transaction);
}

std::string CRegistryStore::GetFolderPath()
{
    std::string home = ConfigHome();
    return home.empty() ? std::string() : home + "/" + kFolderName;
}

std::string CRegistryStore::GetFilePath()
{
    std::string folder = GetFolderPath();
    return folder.empty() ? std::string() : folder + "/" + kFileName;
}

BOOL CRegistryStore::KeyExists(const CString& path)
{
    return Read(
        [&](const CRegistryTransaction& registry) -> LONG { return registry.KeyExists(path); });
}

CRegistryTransaction::CRegistryTransaction()
    : m_impl(std::make_unique<Impl>())
{
}

CRegistryTransaction::~CRegistryTransaction() = default;

BOOL CRegistryTransaction::KeyExists(const CString& path) const
{
    std::vector<CString> parts;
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
    if (!ValidPath(path, parts) || parts.empty())
        return ERROR_INVALID_PARAMETER;
    Registry& registry = *m_impl->registry;
    if (!registry.Find(parts))
        return ERROR_FILE_NOT_FOUND;
    auto range = registry.Subtree(parts);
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
    Registry& registry = *m_impl->registry;
    Key* key = registry.Find(parts);
    if (!key)
        return ERROR_FILE_NOT_FOUND;
    key->values.clear();
    auto range = registry.Subtree(parts);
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
    Key* key = m_impl->registry->Find(parts);
    RegistryValue* found = key ? key->FindValue(name) : nullptr;
    if (!found)
        return ERROR_FILE_NOT_FOUND;
    value = *found;
    return ERROR_SUCCESS;
}

LONG CRegistryTransaction::SetValue(const CString& path, const RegistryValue& value, BOOL createKey)
{
    std::vector<CString> parts;
    if (!ValidPath(path, parts) || HoldsZeroByte(value.name.Str()))
        return ERROR_INVALID_PARAMETER;
    Registry& registry = *m_impl->registry;
    Key* key = createKey ? &registry.Ensure(parts) : registry.Find(parts);
    if (!key)
        return ERROR_KEY_DELETED;
    if (RegistryValue* existing = key->FindValue(value.name)) {
        // The name keeps the spelling it was created with, as in the system.
        existing->type = value.type;
        existing->data = value.data;
    } else {
        key->values.push_back(value);
    }
    m_impl->writes.emplace_back(path, value.name);
    return ERROR_SUCCESS;
}

LONG CRegistryTransaction::DeleteValue(const CString& path, const CString& name)
{
    std::vector<CString> parts;
    if (!ValidPath(path, parts))
        return ERROR_INVALID_PARAMETER;
    Key* key = m_impl->registry->Find(parts);
    if (!key)
        return ERROR_KEY_DELETED;
    auto it = std::find_if(key->values.begin(), key->values.end(),
        [&](const RegistryValue& v) { return v.name.CompareNoCase(name) == 0; });
    if (it == key->values.end())
        return ERROR_FILE_NOT_FOUND;
    key->values.erase(it);
    m_impl->writes.emplace_back(path, name);
    return ERROR_SUCCESS;
}

LONG CRegistryTransaction::EnumKeys(const CString& path, std::vector<CString>& names) const
{
    names.clear();
    std::vector<CString> parts;
    if (!ValidPath(path, parts))
        return ERROR_INVALID_PARAMETER;
    if (!m_impl->registry->Find(parts))
        return ERROR_KEY_DELETED;
    names = m_impl->registry->ChildNames(parts);
    return ERROR_SUCCESS;
}

LONG CRegistryTransaction::EnumValues(const CString& path, std::vector<RegistryValue>& values) const
{
    values.clear();
    std::vector<CString> parts;
    if (!ValidPath(path, parts))
        return ERROR_INVALID_PARAMETER;
    Key* key = m_impl->registry->Find(parts);
    if (!key)
        return ERROR_KEY_DELETED;
    values = key->values;
    return ERROR_SUCCESS;
}

LONG CRegistryStore::CreateKey(const CString& path, BOOL* created)
{
    return Transact(
        [&](CRegistryTransaction& registry) { return registry.CreateKey(path, created); });
}

LONG CRegistryStore::DeleteKey(const CString& path, BOOL recursive)
{
    return Transact(
        [&](CRegistryTransaction& registry) { return registry.DeleteKey(path, recursive); });
}

LONG CRegistryStore::ClearKey(const CString& path)
{
    return Transact([&](CRegistryTransaction& registry) { return registry.ClearKey(path); });
}

LONG CRegistryStore::QueryValue(const CString& path, const CString& name, RegistryValue& value)
{
    return Read([&](const CRegistryTransaction& registry) {
        return registry.QueryValue(path, name, value);
    });
}

LONG CRegistryStore::SetValue(const CString& path, const RegistryValue& value, BOOL createKey)
{
    return Transact(
        [&](CRegistryTransaction& registry) { return registry.SetValue(path, value, createKey); });
}

LONG CRegistryStore::DeleteValue(const CString& path, const CString& name)
{
    return Transact(
        [&](CRegistryTransaction& registry) { return registry.DeleteValue(path, name); });
}

LONG CRegistryStore::EnumKeys(const CString& path, std::vector<CString>& names)
{
    return Read(
        [&](const CRegistryTransaction& registry) { return registry.EnumKeys(path, names); });
}

LONG CRegistryStore::EnumValues(const CString& path, std::vector<RegistryValue>& values)
{
    return Read(
        [&](const CRegistryTransaction& registry) { return registry.EnumValues(path, values); });
}

RegistryWriteFailureHook SetRegistryWriteFailureHook(RegistryWriteFailureHook hook)
{
    return g_failureHook.Set(std::move(hook));
}
