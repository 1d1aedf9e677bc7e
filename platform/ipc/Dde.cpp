/*
 * Implements a DDE client over local sockets, with every instance, string, conversation and data
 * handle kept in one locked, process-wide set of tables. DdeInitializeA creates an instance, and
 * DdeUninitialize drops the strings, conversations and data made through it. DdeConnect sends the
 * service and topic to a socket file derived from the service name and keeps the socket once it
 * gets an empty acknowledgement. DdeClientTransaction sends requests on that socket and stores
 * each reply as a data handle that DdeGetData reads. Socket I/O runs without the lock, which is
 * taken again afterwards to check that the instance still exists.
 */
#include "platform/ipc/Dde.h"

#include "platform/ipc/DdeWire.h"
#include "platform/ipc/LocalSocket.h"
#include "platform/ipc/WindowEndpoints.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

using namespace quibel_platform;

namespace {

// How long a service may take to accept or refuse a conversation.
constexpr std::chrono::milliseconds kConnectTimeout(5000);

// Per-instance state: only the last error code, which DdeGetLastError reads and resets.
struct Instance
{
    UINT lastError = DMLERR_NO_ERROR;
};

struct StringEntry
{
    // The owning instance; DdeUninitialize drops the entry along with it.
    DWORD instance;
    std::string text;
};

struct Conversation
{
    DWORD instance;
    // Shared, so a transaction can keep using the socket after releasing the lock, even if the
    // conversation is disconnected meanwhile.
    std::shared_ptr<CLocalSocket> socket;
};

struct DataEntry
{
    DWORD instance;
    // Reply payload of a request, handed out piece by piece by DdeGetData.
    std::string bytes;
};

// Every handle value is a number of its own table, never reused.
struct Tables
{
    // Guards all four maps and the counter.
    std::mutex mutex;
    // One counter serves all four tables, so a value is unique across them too. It starts at 1, so
    // no handle is null.
    std::uintptr_t next = 1;
    std::map<DWORD, Instance> instances;
    std::map<std::uintptr_t, StringEntry> strings;
    std::map<std::uintptr_t, Conversation> conversations;
    std::map<std::uintptr_t, DataEntry> data;

    std::uintptr_t NewValue() { return next++; }
};

Tables& GetTables()
{
    // Allocated once and never deleted, so calls made while the program exits still find it.
    static auto* tables = new Tables;
    return *tables;
}

template <typename Handle> std::uintptr_t Value(Handle handle)
{
    // Handles are table keys cast to pointer types; the code never dereferences them.
    return reinterpret_cast<std::uintptr_t>(handle);
}

template <typename Handle> Handle ToHandle(std::uintptr_t value)
{
    return reinterpret_cast<Handle>(value);
}

// Callers hold the tables' lock.
void SetError(Tables& tables, DWORD instance, UINT error)
{
    // Does nothing for an instance that is already gone, so callers need not check.
    auto found = tables.instances.find(instance);
    if (found != tables.instances.end())
        found->second.lastError = error;
}

// Only ASCII letters change; other bytes, double-byte characters included, are kept.
std::string LowerAscii(std::string text)
{
    for (char& ch : text) {
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    }
    return text;
}

} // namespace

std::string GetDdeServicePath(const char* service)
{
    // Empty when there is no IPC folder or no service name.
    const std::string folder = GetIpcFolder();
    if (folder.empty() || !service)
        return std::string();
    // Names of any length and content map to a short, safe file name; the
    // service checks the name itself when a conversation opens.
    std::uint64_t hash = 14695981039346656037ull;
    // Lowercasing first makes names that differ only in ASCII case share one socket file. Each
    // byte is XORed into the hash, which is then multiplied, and the 64 bits are written as 16 hex
    // digits in "dde-<hex>.sock".
    for (unsigned char ch : LowerAscii(service)) {
        hash ^= ch;
        hash *= 1099511628211ull;
    }
    char name[40];
    std::snprintf(name, sizeof name, "dde-%016llx.sock", static_cast<unsigned long long>(hash));
    return folder + "/" + name;
}

UINT DdeInitializeA(LPDWORD instance, PFNCALLBACK callback, DWORD, DWORD)
{
    if (!instance || !callback)
        return DMLERR_INVALIDPARAMETER;
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> lock(tables.mutex);
    // Instance identifiers come from the shared counter, truncated to DWORD.
    const auto value = static_cast<DWORD>(tables.NewValue());
    tables.instances[value] = Instance();
    *instance = value;
    return DMLERR_NO_ERROR;
}

BOOL DdeUninitialize(DWORD instance)
{
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> lock(tables.mutex);
    // Unknown instances fail. Otherwise every string, conversation and data handle the instance
    // owns is dropped, and those handles stop working.
    if (!tables.instances.erase(instance))
        return FALSE;
    auto dropOwned = [instance](auto& table) {
        for (auto it = table.begin(); it != table.end();)
            it = it->second.instance == instance ? table.erase(it) : std::next(it);
    };
    dropOwned(tables.strings);
    dropOwned(tables.conversations);
    dropOwned(tables.data);
    return TRUE;
}

UINT DdeGetLastError(DWORD instance)
{
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> lock(tables.mutex);
    auto found = tables.instances.find(instance);
    if (found == tables.instances.end())
        return DMLERR_DLL_NOT_INITIALIZED;
    // Reading the error also clears it.
    const UINT error = found->second.lastError;
    found->second.lastError = DMLERR_NO_ERROR;
    return error;
}

HSZ DdeCreateStringHandleA(DWORD instance, LPCSTR text, int)
{
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> lock(tables.mutex);
    if (!tables.instances.count(instance))
        return nullptr;
    if (!text) {
        SetError(tables, instance, DMLERR_INVALIDPARAMETER);
        return nullptr;
    }
    // Each call makes a new handle, even for equal text; the code page argument is ignored.
    const std::uintptr_t value = tables.NewValue();
    tables.strings[value] = StringEntry {instance, text};
    return ToHandle<HSZ>(value);
}

BOOL DdeFreeStringHandle(DWORD instance, HSZ text)
{
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> lock(tables.mutex);
    auto found = tables.strings.find(Value(text));
    // Only the instance that created a string may free it.
    if (found == tables.strings.end() || found->second.instance != instance)
        return FALSE;
    tables.strings.erase(found);
    return TRUE;
}

HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, PCONVCONTEXT)
{
    Tables& tables = GetTables();
    std::string serviceName;
    std::string topicName;
    {
        std::lock_guard<std::mutex> lock(tables.mutex);
        if (!tables.instances.count(instance))
            return nullptr;
        auto foundService = tables.strings.find(Value(service));
        auto foundTopic = tables.strings.find(Value(topic));
        if (foundService == tables.strings.end() || foundTopic == tables.strings.end()) {
            SetError(tables, instance, DMLERR_INVALIDPARAMETER);
            return nullptr;
        }
        // Copied so the texts stay valid once the lock is released, even if the handles are freed.
        serviceName = foundService->second.text;
        topicName = foundTopic->second.text;
    }
    // The handshake runs without the lock: it may take until its deadline.
    auto socket = std::make_shared<CLocalSocket>();
    const Deadline deadline = std::chrono::steady_clock::now() + kConnectTimeout;
    // The connect payload is service and topic separated by a zero byte.
    const std::string frame
        = MakeDdeFrame(DDE_WIRE_CONNECT, 0, serviceName + std::string(1, '\0') + topicName);
    DdeWireHeader reply {};
    // One deadline of kConnectTimeout covers every step, and the service accepts only with an
    // acknowledgement that carries no data.
    const bool accepted = socket->Connect(GetDdeServicePath(serviceName.c_str()), deadline) == 0
        && socket->WriteAll(frame.data(), frame.size(), deadline)
        && socket->ReadAll(&reply, sizeof reply, deadline) && IsDdeWireHeader(reply)
        && reply.kind == DDE_WIRE_ACK && reply.length == 0;
    std::lock_guard<std::mutex> lock(tables.mutex);
    // Checked again because the instance may have been uninitialized during the handshake; the
    // socket is then dropped with no error recorded.
    if (!tables.instances.count(instance))
        return nullptr;
    if (!accepted) {
        SetError(tables, instance, DMLERR_NO_CONV_ESTABLISHED);
        return nullptr;
    }
    const std::uintptr_t value = tables.NewValue();
    tables.conversations[value] = Conversation {instance, socket};
    return ToHandle<HCONV>(value);
}

BOOL DdeDisconnect(HCONV conversation)
{
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> lock(tables.mutex);
    return tables.conversations.erase(Value(conversation)) ? TRUE : FALSE;
}

HDDEDATA DdeClientTransaction(LPBYTE data, DWORD, HCONV conversation, HSZ item, UINT format,
    UINT type, DWORD timeout, LPDWORD result)
{
    if (result)
        *result = 0;
    Tables& tables = GetTables();
    DWORD instance = 0;
    std::shared_ptr<CLocalSocket> socket;
    std::string itemName;
    {
        std::lock_guard<std::mutex> lock(tables.mutex);
        auto found = tables.conversations.find(Value(conversation));
        if (found == tables.conversations.end())
            return nullptr;
        instance = found->second.instance;
        auto foundItem = tables.strings.find(Value(item));
        // Only synchronous requests without outgoing data are handled; anything else sets
        // DMLERR_INVALIDPARAMETER.
        if (type != XTYP_REQUEST || data || timeout == TIMEOUT_ASYNC
            || foundItem == tables.strings.end()) {
            SetError(tables, instance, DMLERR_INVALIDPARAMETER);
            return nullptr;
        }
        // A socket closed by an earlier failed transaction makes the conversation report a dead
        // server from then on.
        if (!found->second.socket->IsOpen()) {
            SetError(tables, instance, DMLERR_SERVER_DIED);
            return nullptr;
        }
        socket = found->second.socket;
        itemName = foundItem->second.text;
    }
    // The caller's timeout in milliseconds bounds the whole exchange: the write and both reads.
    const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    const std::string frame = MakeDdeFrame(DDE_WIRE_REQUEST, format, itemName);
    DdeWireHeader reply {};
    std::string bytes;
    bool answered = socket->WriteAll(frame.data(), frame.size(), deadline)
        && socket->ReadAll(&reply, sizeof reply, deadline) && IsDdeWireHeader(reply)
        && (reply.kind == DDE_WIRE_ACK || reply.kind == DDE_WIRE_NACK);
    // The payload is read for a negative acknowledgement too, so the next reply starts at a
    // header.
    if (answered && reply.length > 0) {
        bytes.resize(reply.length);
        answered = socket->ReadAll(bytes.data(), bytes.size(), deadline);
    }
    std::lock_guard<std::mutex> lock(tables.mutex);
    if (!answered) {
        // Whether the deadline ran out chooses between a timeout and a dead server, and the socket
        // is then closed for good.
        const bool timedOut = socket->TimedOut();
        socket->Close();
        SetError(tables, instance, timedOut ? DMLERR_DATAACKTIMEOUT : DMLERR_SERVER_DIED);
        return nullptr;
    }
    if (reply.kind == DDE_WIRE_NACK) {
        SetError(tables, instance, DMLERR_NOTPROCESSED);
        return nullptr;
    }
    // No data handle is made for an instance that was uninitialized meanwhile.
    if (!tables.instances.count(instance))
        return nullptr;
    if (result)
        *result = DDE_FACK;
    const std::uintptr_t value = tables.NewValue();
    tables.data[value] = DataEntry {instance, std::move(bytes)};
    return ToHandle<HDDEDATA>(value);
}

DWORD DdeGetData(HDDEDATA data, LPBYTE buffer, DWORD maximum, DWORD offset)
{
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> lock(tables.mutex);
    auto found = tables.data.find(Value(data));
    if (found == tables.data.end())
        return 0;
    const std::string& bytes = found->second.bytes;
    // A null buffer asks only for the total size.
    if (!buffer)
        return static_cast<DWORD>(bytes.size());
    // An offset at or past the end copies nothing.
    if (offset >= bytes.size())
        return 0;
    // With 10 bytes, offset 4 and maximum 100, six bytes are copied and 6 is returned.
    const std::size_t count = std::min<std::size_t>(maximum, bytes.size() - offset);
    std::copy_n(bytes.data() + offset, count, buffer);
    return static_cast<DWORD>(count);
}

BOOL DdeFreeDataHandle(HDDEDATA data)
{
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> lock(tables.mutex);
    // Any data handle can be freed without naming an instance, and its bytes go with it.
    return tables.data.erase(Value(data)) ? TRUE : FALSE;
}
