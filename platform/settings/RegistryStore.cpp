// The registry on disk: where its file lies, when it is read (a read reuses
// the last parse while the file's bytes are the same) and how a locked step's
// changes replace it. The text of the file is RegistryFileFormat.cpp's, the
// keys in memory RegistryTree.cpp's, a step's calls RegistryTransaction.cpp's.
#include "platform/settings/RegistryStore.h"

#include "platform/errors/ErrorText.h"
#include "platform/errors/WinError.h"
#include "platform/files/AtomicFile.h"
#include "platform/process/HookSlot.h"
#include "platform/settings/RegistryTree.h"
#include "platform/settings/SettingsFileIo.h"
#include "platform/settings/SettingsLock.h"
#include "platform/text/CodePage.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <utility>

using quibel_platform::CRegistryTree;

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
    std::shared_ptr<const CRegistryTree> registry;
};

// Never destroyed: a read may come while the process's objects go.
ParsedRegistry& LastParsed()
{
    static auto* parsed = new ParsedRegistry;
    return *parsed;
}

std::shared_ptr<const CRegistryTree> Load()
{
    std::string bytes;
    // An unreadable registry reads as an empty one: every value has its default.
    std::unique_ptr<CSettingsFolder> folder;
    SettingsEntry entry = SettingsEntry::Missing;
    if (TakeUsersSettingsFolder(MissingFolder::Leave, folder) == 0)
        ReadSettingsFile(
            *folder, CRegistryStore::GetFilePath(), bytes, entry, SettingsLocking::Take);
    ParsedRegistry& last = LastParsed();
    {
        std::lock_guard<std::mutex> hold(last.lock);
        if (last.registry && last.bytes == bytes)
            return last.registry;
    }
    auto registry = std::make_shared<CRegistryTree>();
    registry->Parse(bytes);
    std::lock_guard<std::mutex> hold(last.lock);
    last.bytes = std::move(bytes);
    last.registry = registry;
    return registry;
}

} // namespace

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
    int error = ReadSettingsFile(held, file, bytes, entry, SettingsLocking::Held);
    // Writing what could not be read would erase every other value; a
    // folder in the registry's place cannot be replaced, nor a refused file
    // that could not be kept aside, nor anything in a folder others can
    // write (the user was told).
    if (error != 0 && error != ENOENT)
        return ErrorFromErrno(error);
    if (entry == SettingsEntry::Folder || entry == SettingsEntry::NotKept
        || entry == SettingsEntry::OpenFolder)
        return ERROR_ACCESS_DENIED;
    CRegistryTransaction transaction;
    transaction.m_impl->registry = std::make_shared<CRegistryTree>();
    CRegistryTree& registry = *transaction.m_impl->registry;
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
    transaction.m_impl->registry = std::const_pointer_cast<CRegistryTree>(Load());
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
