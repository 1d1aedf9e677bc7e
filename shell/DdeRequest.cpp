/*
 * Requests DDE items as text. Each call initialises its own client-only instance, connects to the
 * service and topic, and asks for every table item in turn. It copies each reply's raw bytes into
 * the table and then disconnects. The instance and string-handle wrappers free their handles when
 * they leave scope, so every early return releases what was made.
 */
#include "shell/DdeRequest.h"

#include "platform/clipboard/ClipboardFormats.h"
#include "platform/ipc/Dde.h"

namespace {

// A client-only instance is told nothing; the library wants a callback all the same.
HDDEDATA IgnoreNotification(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    return nullptr;
}

// A client-only DDE instance, ended by the destructor.
class CDdeInstance
{
public:
    CDdeInstance()
    {
        // On failure the handle is zeroed, so the destructor skips DdeUninitialize and
        // DdeRequestAll returns FALSE.
        if (DdeInitializeA(
                &m_instance, IgnoreNotification, APPCMD_CLIENTONLY | CBF_SKIP_ALLNOTIFICATIONS, 0)
            != DMLERR_NO_ERROR)
            m_instance = 0;
    }
    ~CDdeInstance()
    {
        if (m_instance)
            DdeUninitialize(m_instance);
    }
    CDdeInstance(const CDdeInstance&) = delete;
    CDdeInstance& operator=(const CDdeInstance&) = delete;

    DWORD Get() const { return m_instance; }

private:
    DWORD m_instance = 0;
};

// A string handle of the instance, freed by the destructor.
class CDdeString
{
public:
    CDdeString(DWORD instance, const CString& text)
        : m_instance(instance)
        , m_handle(DdeCreateStringHandleA(instance, text, CP_WINANSI))
    {
    }
    ~CDdeString()
    {
        if (m_handle)
            DdeFreeStringHandle(m_instance, m_handle);
    }
    CDdeString(const CDdeString&) = delete;
    CDdeString& operator=(const CDdeString&) = delete;

    HSZ Get() const { return m_handle; }

private:
    DWORD m_instance;
    HSZ m_handle;
};

} // namespace

BOOL DdeRequestAll(
    const CString& service, const CString& topic, DdeRequestTable& table, DWORD timeout)
{
    CDdeInstance instance;
    if (!instance.Get())
        return FALSE;
    HCONV conversation = nullptr;
    {
        // These handles are freed at the end of the block, right after DdeConnect and before any
        // request.
        CDdeString serviceName(instance.Get(), service);
        CDdeString topicName(instance.Get(), topic);
        conversation = DdeConnect(instance.Get(), serviceName.Get(), topicName.Get(), nullptr);
    }
    if (!conversation)
        return FALSE;
    for (auto& entry : table) {
        HDDEDATA data = nullptr;
        {
            CDdeString item(instance.Get(), entry.first);
            data = DdeClientTransaction(
                nullptr, 0, conversation, item.Get(), CF_TEXT, XTYP_REQUEST, timeout, nullptr);
        }
        // Cleared first, so a failed or timed-out item ends up empty instead of keeping earlier
        // content.
        entry.second.clear();
        // DdeGetData with a null buffer returns the reply's size in bytes.
        const DWORD size = data ? DdeGetData(data, nullptr, 0, 0) : 0;
        if (size != 0) {
            entry.second.resize(size);
            DdeGetData(data, reinterpret_cast<LPBYTE>(entry.second.data()), size, 0);
        }
        if (data)
            DdeFreeDataHandle(data);
    }
    DdeDisconnect(conversation);
    // TRUE even when every item failed; a failed item shows only as an empty reply.
    return TRUE;
}

BOOL DdeRequest(const CString& service, const CString& topic, const CString& item,
    std::string& reply, DWORD timeout)
{
    DdeRequestTable table {{item, std::string()}};
    const BOOL done = DdeRequestAll(service, topic, table, timeout);
    // The table has exactly one entry, so begin() is the item. The reply is assigned even on
    // failure, where it is empty.
    reply = table.begin()->second;
    return done && !reply.empty();
}
