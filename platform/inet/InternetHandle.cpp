/*
 * Keeps a process-wide table that maps opaque HINTERNET values to shared internet objects and
 * records which handle was opened under which. InsertInternetObject adds an entry under a parent.
 * LookupInternetObject returns a shared reference checked against the allowed kinds.
 * CloseInternetObject removes a handle with all its descendants, then marks each removed object
 * closed. One mutex guards the table, and each object's settings have their own mutex.
 */
#include "platform/inet/InternetHandle.h"

#include "platform/errors/WinError.h"
#include "platform/inet/WinInet.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace quibel_inet {

namespace {

// The low byte marks values as ours, so that a handle of another table
// never matches; the counter above it keeps every value unique.
constexpr std::uintptr_t kHandleTag = 0x5A;

struct Entry
{
    std::shared_ptr<CInternetObject> object;
    // 0 for a top-level handle. No key is ever 0, because each has the tag in its low byte.
    std::uintptr_t parent = 0;
    // Keys of handles opened under this one; closing this handle takes them all out too.
    std::vector<std::uintptr_t> children;
};

struct HandleTable
{
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, Entry> entries;
    std::uintptr_t next = 1;
};

HandleTable& Table()
{
    // Never destroyed: handles may still be closed while the process ends.
    static HandleTable* table = new HandleTable;
    return *table;
}

std::uintptr_t Key(HINTERNET handle)
{
    return reinterpret_cast<std::uintptr_t>(handle);
}

// Takes the entry and its descendants out of the table. Table lock held.
void Detach(
    HandleTable& table, std::uintptr_t key, std::vector<std::shared_ptr<CInternetObject>>& removed)
{
    auto it = table.entries.find(key);
    if (it == table.entries.end())
        return;
    // The entry is moved out before erasing, so its children list stays usable after the map slot
    // is gone. Keys already missing just return.
    Entry entry = std::move(it->second);
    table.entries.erase(it);
    removed.push_back(std::move(entry.object));
    for (std::uintptr_t child : entry.children)
        Detach(table, child, removed);
}

bool TimeoutOption(DWORD option, DWORD InternetSettings::*& field)
{
    switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
        field = &InternetSettings::connectTimeout;
        return true;
    case INTERNET_OPTION_SEND_TIMEOUT:
        field = &InternetSettings::sendTimeout;
        return true;
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
        field = &InternetSettings::receiveTimeout;
        return true;
    case INTERNET_OPTION_DATA_SEND_TIMEOUT:
        field = &InternetSettings::dataSendTimeout;
        return true;
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT:
        field = &InternetSettings::dataReceiveTimeout;
        return true;
    case INTERNET_OPTION_TRANSFER_TIME_LIMIT:
        field = &InternetSettings::transferTimeLimit;
        return true;
    default:
        return false;
    }
}

} // namespace

CInternetObject::CInternetObject(InternetKind kind, InternetSettings settings)
    : m_kind(kind)
    , m_settings(std::move(settings))
{
}

InternetSettings CInternetObject::Settings() const
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return m_settings;
}

BOOL CInternetObject::SetOption(DWORD option, const void* buffer, DWORD length)
{
    if (!buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Each of the six timeout options needs at least a DWORD and stores it in its matching field.
    // A longer buffer is read only for its first DWORD.
    DWORD InternetSettings::*timeout = nullptr;
    if (TimeoutOption(option, timeout)) {
        if (length < sizeof(DWORD)) {
            SetLastError(ERROR_INTERNET_BAD_OPTION_LENGTH);
            return FALSE;
        }
        DWORD value;
        std::memcpy(&value, buffer, sizeof value);
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        m_settings.*timeout = value;
        return TRUE;
    }
    if (option == INTERNET_OPTION_USERNAME || option == INTERNET_OPTION_PASSWORD) {
        // The length may or may not count a terminating zero.
        const char* text = static_cast<const char*>(buffer);
        // Copies up to the first zero or length bytes, whichever comes first: "user\0" with length
        // 5 and "user" with length 4 both give "user".
        std::string value(text, std::find(text, text + length, '\0'));
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        (option == INTERNET_OPTION_USERNAME ? m_settings.userName : m_settings.password)
            = std::move(value);
        return TRUE;
    }
    SetLastError(ERROR_INTERNET_INVALID_OPTION);
    return FALSE;
}

void CInternetObject::MarkClosed()
{
    m_closed.store(true);
    WakeBlockedCall();
}

HINTERNET InsertInternetObject(std::shared_ptr<CInternetObject> object, HINTERNET parent)
{
    HandleTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    // Keys are the counter shifted past the tag byte: the first handle is 0x15A, the second 0x25A.
    std::uintptr_t key = kHandleTag | (table.next++ << 8);
    Entry entry;
    entry.object = std::move(object);
    if (parent) {
        auto it = table.entries.find(Key(parent));
        if (it == table.entries.end()) {
            // The parent was closed while its child was being made: the
            // child is born closed, so the call making it gives up.
            entry.object->MarkClosed();
            return nullptr;
        }
        it->second.children.push_back(key);
        entry.parent = Key(parent);
    }
    table.entries.emplace(key, std::move(entry));
    return reinterpret_cast<HINTERNET>(key);
}

std::shared_ptr<CInternetObject> LookupInternetObject(
    HINTERNET handle, std::initializer_list<InternetKind> kinds)
{
    HandleTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    // The returned shared_ptr keeps the object alive even if the handle is closed while the caller
    // still uses it.
    auto it = table.entries.find(Key(handle));
    if (it == table.entries.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A live handle of the wrong kind gets a different error from an unknown handle.
    if (std::find(kinds.begin(), kinds.end(), it->second.object->Kind()) == kinds.end()) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return nullptr;
    }
    return it->second.object;
}

bool CloseInternetObject(HINTERNET handle)
{
    HandleTable& table = Table();
    std::vector<std::shared_ptr<CInternetObject>> removed;
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.entries.find(Key(handle));
        if (it == table.entries.end())
            return false;
        // The handle is unlinked from its parent's list first, because Detach only walks downward.
        // For a top-level handle, parent key 0 finds nothing.
        auto parent = table.entries.find(it->second.parent);
        if (parent != table.entries.end()) {
            auto& siblings = parent->second.children;
            siblings.erase(
                std::remove(siblings.begin(), siblings.end(), Key(handle)), siblings.end());
        }
        Detach(table, Key(handle), removed);
    }
    // Outside the table lock: waking a call may take a little while, and the
    // last reference may go here, which frees the transfer.
    for (const auto& object : removed)
        object->MarkClosed();
    // Returns false only for a handle not in the table, for instance one already closed directly
    // or through its parent.
    return true;
}

} // namespace quibel_inet
