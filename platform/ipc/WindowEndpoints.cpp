#include "platform/ipc/WindowEndpoints.h"

#include "platform/afx/AfxRes.h"
#include "platform/errors/ErrorText.h"
#include "platform/errors/WinError.h"
#include "platform/ipc/ForeignWindow.h"
#include "platform/ipc/LocalSocket.h"
#include "platform/ipc/WindowWire.h"
#include "platform/process/HookSlot.h"
#include "platform/threads/WinSync.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/window/WinMessages.h"
#include "platform/window/Wnd.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

using namespace quibel_platform;

namespace {

// SendMessage without a time-out still gives up on a hung process.
constexpr DWORD kLongestWait = 60000;

CHookSlot<EndpointBindHook> g_bindHook;

std::mutex g_filterMutex;
std::set<UINT> g_admitted;

bool IsAdmitted(UINT message)
{
    std::lock_guard<std::mutex> lock(g_filterMutex);
    return g_admitted.count(message) != 0;
}

std::string EndpointName(HWND window)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    auto stamp = static_cast<unsigned long long>(now.tv_sec) * 1000000000ull
        + static_cast<unsigned long long>(now.tv_nsec);
    char name[96];
    std::snprintf(name, sizeof name, "%016llx.%d.%llx.sock", stamp, static_cast<int>(getpid()),
        static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
    return name;
}

// The process id and window handle an endpoint's name carries; `ending`
// is ".sock", or ".bind" while the socket is being set up.
bool ParseEndpointName(
    const std::string& name, int* pid, std::uintptr_t* window, const char* ending = ".sock")
{
    unsigned long long stamp = 0;
    unsigned long long value = 0;
    int consumed = 0;
    if (std::sscanf(name.c_str(), "%16llx.%d.%llx%n", &stamp, pid, &value, &consumed) != 3
        || name.compare(static_cast<std::size_t>(consumed), std::string::npos, ending) != 0)
        return false;
    *window = static_cast<std::uintptr_t>(value);
    return true;
}

// What the endpoints of this process hold at once, against their limits;
// the endpoints of several threads share it.
class CEndpointUsage
{
public:
    static CEndpointUsage& Instance()
    {
        static auto* usage = new CEndpointUsage;
        return *usage;
    }

    WindowEndpointLimits Limits()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_limits;
    }
    void SetLimits(const WindowEndpointLimits& limits)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_limits = limits;
    }
    bool AdmitConnection(long peer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_connections >= m_limits.connections
            || m_perPeer[peer] >= m_limits.connectionsPerPeer) {
            if (m_perPeer[peer] == 0)
                m_perPeer.erase(peer);
            return false;
        }
        ++m_connections;
        ++m_perPeer[peer];
        return true;
    }
    void ReleaseConnection(long peer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_connections;
        if (--m_perPeer[peer] == 0)
            m_perPeer.erase(peer);
    }
    bool ReserveBytes(std::size_t bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (bytes > m_limits.bufferedBytes || m_buffered > m_limits.bufferedBytes - bytes)
            return false;
        m_buffered += bytes;
        return true;
    }
    void ReleaseBytes(std::size_t bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_buffered -= bytes;
    }

private:
    std::mutex m_mutex;
    WindowEndpointLimits m_limits;
    int m_connections = 0;
    std::map<long, int> m_perPeer;
    std::size_t m_buffered = 0;
};

// A descriptor kept in reserve: at the open-file limit a pending connection
// cannot be accepted, its listening socket stays readable and the event
// loop would wake for it without end. Giving up the reserve lets one
// connection be taken and closed.
std::mutex g_spareMutex;
int g_spareFd = -1;

void KeepSpareDescriptor()
{
    std::lock_guard<std::mutex> lock(g_spareMutex);
    if (g_spareFd < 0)
        g_spareFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// Takes one pending connection of the listening socket and closes it; false
// when none could be taken.
bool RefusePendingConnection(int listening)
{
    std::lock_guard<std::mutex> lock(g_spareMutex);
    if (g_spareFd < 0)
        return false;
    close(g_spareFd);
    const int fd = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0)
        close(fd);
    g_spareFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    return fd >= 0;
}

// A connection accepted by an endpoint, closed by its destructor, which also
// gives back what it held of the process's limits.
struct CServedConnection
{
    CServedConnection(int fd, long peer)
        : fd(fd)
        , peer(peer)
        , accepted(std::chrono::steady_clock::now())
        , lastRead(accepted)
    {
    }
    ~CServedConnection()
    {
        close(fd);
        Leave();
        if (reserved)
            CEndpointUsage::Instance().ReleaseBytes(reserved);
    }
    // The connection counts no more against the connection limits.
    void Leave()
    {
        if (admitted)
            CEndpointUsage::Instance().ReleaseConnection(peer);
        admitted = false;
    }
    CServedConnection(const CServedConnection&) = delete;
    CServedConnection& operator=(const CServedConnection&) = delete;

    // The bytes of the request still to come: the header, then its block.
    std::size_t Missing() const
    {
        const std::size_t whole = buffer.size() < sizeof(WindowRequestHeader)
            ? sizeof(WindowRequestHeader)
            : sizeof(WindowRequestHeader) + header.payloadLength;
        return whole - buffer.size();
    }

    int fd;
    long peer;
    bool admitted = false;
    std::size_t reserved = 0;
    std::chrono::steady_clock::time_point accepted;
    std::chrono::steady_clock::time_point lastRead;
    WindowRequestHeader header {};
    std::string buffer;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> timer;
};

// One published window: a listening socket served on the window's thread.
class CWindowEndpoint : public QObject
{
public:
    CWindowEndpoint(HWND window, std::string path)
        : m_window(window)
        , m_path(std::move(path))
    {
    }
    ~CWindowEndpoint() override
    {
        m_connections.clear();
        StopListening();
    }
    // The window goes: nobody reaches it from now on. A handler of this
    // endpoint that is still running (the window may be destroyed from
    // inside the message it delivers) keeps the object until it returns.
    void Withdraw()
    {
        if (QThread::currentThread() != thread()) {
            unlink(m_path.c_str());
            deleteLater();
            return;
        }
        m_withdrawn = true;
        StopListening();
        if (m_busy == 0)
            delete this;
    }
    // The socket is bound under a name nobody looks for and takes the
    // endpoint's name only once it listens: another process that looked for
    // windows in between would find a socket refusing connections, take it
    // for one that a dead process left, remove it, and the window could
    // never be found (as a process starting on a busy machine was not).
    bool Listen()
    {
        const std::string binding = m_path.substr(0, m_path.rfind('.')) + ".bind";
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (m_path.size() >= sizeof address.sun_path || binding.size() >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, binding.c_str(), binding.size() + 1);
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (m_fd < 0)
            return false;
        const bool bound = bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (bound) {
            chmod(binding.c_str(), 0600);
            if (const EndpointBindHook hook = g_bindHook.Get())
                hook();
        }
        if (!bound || listen(m_fd, 16) != 0 || rename(binding.c_str(), m_path.c_str()) != 0) {
            if (bound)
                unlink(binding.c_str());
            close(m_fd);
            m_fd = -1;
            return false;
        }
        KeepSpareDescriptor();
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { Accept(); });
        return true;
    }

private:
    // Marks a call into the program that may withdraw the endpoint; the
    // outermost one deletes a withdrawn endpoint once the event loop has it
    // back, out of the notifier whose signal is running.
    class CBusy
    {
    public:
        explicit CBusy(CWindowEndpoint* endpoint)
            : m_endpoint(endpoint)
        {
            ++m_endpoint->m_busy;
        }
        ~CBusy()
        {
            if (--m_endpoint->m_busy == 0 && m_endpoint->m_withdrawn)
                m_endpoint->deleteLater();
        }
        CBusy(const CBusy&) = delete;
        CBusy& operator=(const CBusy&) = delete;

    private:
        CWindowEndpoint* m_endpoint;
    };

    void StopListening()
    {
        if (m_fd < 0)
            return;
        m_notifier.reset();
        close(m_fd);
        m_fd = -1;
        unlink(m_path.c_str());
    }

    void Accept()
    {
        for (;;) {
            int fd = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    if (RefusePendingConnection(m_fd))
                        continue;
                    PauseListening();
                }
                return;
            }
            auto connection = std::make_shared<CServedConnection>(fd, GetSocketPeerPid(fd));
            // A peer of another user is refused before it is read.
            if (GetSocketPeerUid(fd) != static_cast<long>(getuid()))
                continue;
            if (!CEndpointUsage::Instance().AdmitConnection(connection->peer)) {
                Answer(*connection, ERROR_BUSY, 0, std::string());
                continue;
            }
            connection->admitted = true;
            CServedConnection* raw = connection.get();
            connection->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            connect(
                raw->notifier.get(), &QSocketNotifier::activated, this, [this, raw] { Read(raw); });
            connection->timer = std::make_unique<QTimer>();
            connection->timer->setSingleShot(true);
            connect(raw->timer.get(), &QTimer::timeout, this, [this, raw] { Expire(raw); });
            m_connections[raw] = std::move(connection);
            ArmTimer(raw);
            // What has come already is taken at once: a request sent whole
            // is answered, and a peer that only looked whether anyone
            // listens (connected and closed) counts no more, before the
            // next pending connection is weighed against the limits.
            Read(raw);
        }
    }

    // Neither a connection nor a descriptor to refuse it with: the socket is
    // left alone for a moment rather than asked again at once.
    void PauseListening()
    {
        if (!m_notifier)
            return;
        m_notifier->setEnabled(false);
        QTimer::singleShot(100, this, [this] {
            if (m_notifier)
                m_notifier->setEnabled(true);
        });
    }

    // The connection's next deadline: idle since its last byte, or its
    // request unfinished too long.
    void ArmTimer(CServedConnection* connection)
    {
        const WindowEndpointLimits limits = CEndpointUsage::Instance().Limits();
        const auto due
            = std::min(connection->lastRead + std::chrono::milliseconds(limits.idleTimeout),
                connection->accepted + std::chrono::milliseconds(limits.requestTimeout));
        const auto left
            = std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
        connection->timer->start(static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    }

    void Expire(CServedConnection* connection)
    {
        if (!m_connections.count(connection))
            return;
        const WindowEndpointLimits limits = CEndpointUsage::Instance().Limits();
        const auto now = std::chrono::steady_clock::now();
        if (now >= connection->lastRead + std::chrono::milliseconds(limits.idleTimeout)
            || now >= connection->accepted + std::chrono::milliseconds(limits.requestTimeout)) {
            Drop(connection);
            return;
        }
        ArmTimer(connection);
    }

    void Read(CServedConnection* connection)
    {
        CBusy busy(this);
        // Never more than the request states: a peer cannot make the
        // endpoint hold what it sends beyond it.
        char chunk[65536];
        while (std::size_t missing = connection->Missing()) {
            ssize_t got = recv(connection->fd, chunk, std::min(sizeof chunk, missing), 0);
            if (got > 0) {
                connection->buffer.append(chunk, static_cast<std::size_t>(got));
                connection->lastRead = std::chrono::steady_clock::now();
                if (connection->buffer.size() == sizeof(WindowRequestHeader)
                    && !TakeHeader(connection))
                    return;
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && errno == EAGAIN) {
                ArmTimer(connection);
                return;
            }
            // The peer went (or failed) before a whole request arrived.
            Drop(connection);
            return;
        }
        connection->timer->stop();
        // Only the stated length is read: the block need not end in a zero.
        QByteArray payload(connection->buffer.data() + sizeof(WindowRequestHeader),
            static_cast<qsizetype>(connection->header.payloadLength));
        std::string().swap(connection->buffer);
        connection->notifier->setEnabled(false);
        Handle(connection, connection->header, payload);
    }

    // Checks the header that has just arrived and holds the room for its
    // block; false when the connection has been answered and closed.
    bool TakeHeader(CServedConnection* connection)
    {
        WindowRequestHeader& header = connection->header;
        std::memcpy(&header, connection->buffer.data(), sizeof header);
        if (std::memcmp(header.magic, kWindowRequestMagic, 4) != 0
            || header.payloadLength > kMaximumCopyDataSize) {
            Finish(connection, ERROR_INVALID_DATA, 0, std::string());
            return false;
        }
        if (header.payloadLength > 0) {
            if (!CEndpointUsage::Instance().ReserveBytes(header.payloadLength)) {
                Finish(connection, ERROR_BUSY, 0, std::string());
                return false;
            }
            connection->reserved = header.payloadLength;
            connection->buffer.reserve(sizeof header + header.payloadLength);
        }
        return true;
    }

    void Handle(
        CServedConnection* connection, const WindowRequestHeader& header, const QByteArray& payload)
    {
        if (!IsWindow(m_window)) {
            Finish(connection, ERROR_INVALID_WINDOW_HANDLE, 0, std::string());
            return;
        }
        switch (static_cast<WindowRequestKind>(header.kind)) {
        case WindowRequestKind::Send:
        case WindowRequestKind::Post:
            Deliver(connection, header, payload);
            return;
        case WindowRequestKind::Show:
            Finish(connection, 0, ShowWindow(m_window, static_cast<int>(header.wParam)),
                std::string());
            return;
        case WindowRequestKind::IsIconic:
            Finish(connection, 0, IsIconic(m_window), std::string());
            return;
        case WindowRequestKind::SetForeground:
            Finish(connection, 0, SetForegroundWindow(m_window), std::string());
            return;
        case WindowRequestKind::GetText: {
            char text[1024];
            int length = GetWindowTextA(m_window, text, sizeof text);
            Finish(connection, 0, length, std::string(text, static_cast<std::size_t>(length)));
            return;
        }
        }
        Finish(connection, ERROR_INVALID_PARAMETER, 0, std::string());
    }

    void Deliver(
        CServedConnection* connection, const WindowRequestHeader& header, const QByteArray& payload)
    {
        if (!IsAdmitted(header.message)) {
            Finish(connection, ERROR_ACCESS_DENIED, 0, std::string());
            return;
        }
        if (header.message == WM_COPYDATA) {
            // Answered before it is handled: the handler may run a modal
            // loop, and the sender must not wait through it. The block's
            // bytes count against their limit until it has been handled; its
            // connection is closed at once.
            const std::size_t bytes = std::exchange(connection->reserved, 0);
            std::shared_ptr<void> reservation(nullptr, [bytes](void*) {
                if (bytes)
                    CEndpointUsage::Instance().ReleaseBytes(bytes);
            });
            const std::uint64_t tag = header.dataTag;
            Finish(connection, 0, TRUE, std::string());
            HWND window = m_window;
            QTimer::singleShot(0, this, [this, window, tag, payload, reservation] {
                if (m_withdrawn)
                    return;
                CBusy busy(this);
                COPYDATASTRUCT block {static_cast<ULONG_PTR>(tag),
                    static_cast<DWORD>(payload.size()), const_cast<char*>(payload.constData())};
                SendMessage(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block));
            });
            return;
        }
        if (static_cast<WindowRequestKind>(header.kind) == WindowRequestKind::Post) {
            BOOL posted = PostMessage(m_window, header.message, static_cast<WPARAM>(header.wParam),
                static_cast<LPARAM>(header.lParam));
            Finish(connection, posted ? 0 : GetLastError(), posted, std::string());
            return;
        }
        LRESULT result = SendMessage(m_window, header.message, static_cast<WPARAM>(header.wParam),
            static_cast<LPARAM>(header.lParam));
        Finish(connection, 0, result, std::string());
    }

    void Finish(
        CServedConnection* connection, DWORD status, LRESULT result, const std::string& text)
    {
        Answer(*connection, status, result, text);
        Drop(connection);
    }

    static void Answer(
        const CServedConnection& connection, DWORD status, LRESULT result, const std::string& text)
    {
        WindowReplyHeader reply {};
        std::memcpy(reply.magic, kWindowReplyMagic, 4);
        reply.status = status;
        reply.result = result;
        reply.textLength = static_cast<std::uint32_t>(text.size());
        std::string bytes(reinterpret_cast<const char*>(&reply), sizeof reply);
        bytes += text;
        // The reply is small; a peer that does not read it loses it.
        send(connection.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }

    void Drop(CServedConnection* connection)
    {
        connection->notifier->setEnabled(false);
        connection->timer->stop();
        connection->Leave();
        // Not deleted inside its own notifier's signal.
        std::shared_ptr<CServedConnection> held = m_connections[connection];
        m_connections.erase(connection);
        QTimer::singleShot(0, this, [held] {});
    }

    HWND m_window;
    std::string m_path;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::map<CServedConnection*, std::shared_ptr<CServedConnection>> m_connections;
    int m_busy = 0;
    bool m_withdrawn = false;
};

std::mutex g_endpointMutex;
std::map<HWND, QPointer<CWindowEndpoint>> g_endpoints;

// Connects to an endpoint; nobody listening there means that its window is
// gone. A deadline already passed asks without waiting.
DWORD ConnectEndpoint(CLocalSocket& connection, const std::string& path, Deadline deadline)
{
    const DWORD error = connection.Connect(path, deadline);
    return error == ERROR_FILE_NOT_FOUND ? ERROR_INVALID_WINDOW_HANDLE : error;
}

// Another process's published window.
class CEndpointWindow : public CForeignWindow
{
public:
    CEndpointWindow(std::string path, std::string name, int pid)
        : m_path(std::move(path))
        , m_name(std::move(name))
        , m_pid(pid)
    {
    }

    std::string Key() const override { return m_name; }
    DWORD ProcessId() const override { return static_cast<DWORD>(m_pid); }
    CString ClassName() const override { return CString("Afx:Frame"); }
    // A process too busy to take the connection is still there.
    bool IsAlive() override
    {
        CLocalSocket connection;
        DWORD error = ConnectEndpoint(connection, m_path, std::chrono::steady_clock::now());
        return error == 0 || error == ERROR_TIMEOUT;
    }
    bool Send(UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout, LRESULT* result) override
    {
        return Request(WindowRequestKind::Send, message, wParam, lParam, timeout, result, nullptr);
    }
    bool Post(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        LRESULT result = 0;
        return Request(WindowRequestKind::Post, message, wParam, lParam, 5000, &result, nullptr);
    }
    bool Show(int showCommand) override
    {
        LRESULT result = 0;
        return Request(WindowRequestKind::Show, 0, static_cast<WPARAM>(showCommand), 0, 5000,
                   &result, nullptr)
            && result;
    }
    bool IsIconic() override
    {
        LRESULT result = 0;
        return Request(WindowRequestKind::IsIconic, 0, 0, 0, 5000, &result, nullptr) && result;
    }
    bool SetForeground() override
    {
        LRESULT result = 0;
        return Request(WindowRequestKind::SetForeground, 0, 0, 0, 5000, &result, nullptr) && result;
    }
    bool SetFocus() override { return SetForeground(); }
    CString GetText() override
    {
        LRESULT result = 0;
        CString text;
        Request(WindowRequestKind::GetText, 0, 0, 0, 5000, &result, &text);
        return text;
    }

private:
    bool Request(WindowRequestKind kind, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout,
        LRESULT* result, CString* text)
    {
        auto deadline = std::chrono::steady_clock::now()
            + std::chrono::milliseconds(std::min(timeout, kLongestWait));
        WindowRequestHeader header = MakeWindowRequest(kind, message);
        header.wParam = wParam;
        header.lParam = lParam;
        const char* payload = nullptr;
        if (message == WM_COPYDATA
            && (kind == WindowRequestKind::Send || kind == WindowRequestKind::Post)) {
            // The block is the sender's; only it crosses, never the pointer.
            const auto* block = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            if (!block || (block->cbData && !block->lpData)
                || block->cbData > kMaximumCopyDataSize) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return false;
            }
            header.dataTag = block->dwData;
            header.payloadLength = block->cbData;
            header.lParam = 0;
            payload = static_cast<const char*>(block->lpData);
        }
        CLocalSocket connection;
        if (DWORD error = ConnectEndpoint(connection, m_path, deadline)) {
            SetLastError(error);
            return false;
        }
        WindowReplyHeader reply {};
        if (!connection.WriteAll(&header, sizeof header, deadline)
            || (header.payloadLength
                && !connection.WriteAll(payload, header.payloadLength, deadline))
            || !connection.ReadAll(&reply, sizeof reply, deadline)
            || std::memcmp(reply.magic, kWindowReplyMagic, 4) != 0) {
            SetLastError(connection.TimedOut() ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        if (reply.textLength > 0) {
            if (reply.textLength > 4096) {
                SetLastError(ERROR_INVALID_DATA);
                return false;
            }
            std::string bytes(reply.textLength, '\0');
            if (!connection.ReadAll(bytes.data(), bytes.size(), deadline)) {
                SetLastError(ERROR_INVALID_DATA);
                return false;
            }
            if (text)
                *text = bytes;
        }
        if (reply.status != 0) {
            SetLastError(reply.status);
            return false;
        }
        *result = static_cast<LRESULT>(reply.result);
        return true;
    }

    std::string m_path;
    std::string m_name;
    int m_pid;
};

} // namespace

WindowEndpointLimits GetWindowEndpointLimits()
{
    return CEndpointUsage::Instance().Limits();
}

void SetWindowEndpointLimits(const WindowEndpointLimits& limits)
{
    CEndpointUsage::Instance().SetLimits(limits);
}

EndpointBindHook SetEndpointBindHookForTesting(EndpointBindHook hook)
{
    return g_bindHook.Set(std::move(hook));
}

BOOL ChangeWindowMessageFilter(UINT message, DWORD flag)
{
    std::lock_guard<std::mutex> lock(g_filterMutex);
    if (flag == MSGFLT_ADD)
        g_admitted.insert(message);
    else if (flag == MSGFLT_REMOVE)
        g_admitted.erase(message);
    else
        return FALSE;
    return TRUE;
}

BOOL PublishWindow(HWND window)
{
    std::string folder = GetIpcFolder();
    if (folder.empty() || !IsWindow(window) || !CWnd::FromHandle(window)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(g_endpointMutex);
    if (g_endpoints[window])
        return TRUE;
    auto* endpoint = new CWindowEndpoint(window, folder + "/" + EndpointName(window));
    if (!endpoint->Listen()) {
        delete endpoint;
        g_endpoints.erase(window);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    g_endpoints[window] = endpoint;
    return TRUE;
}

void WithdrawWindow(HWND window)
{
    QPointer<CWindowEndpoint> endpoint;
    {
        std::lock_guard<std::mutex> lock(g_endpointMutex);
        auto found = g_endpoints.find(window);
        if (found == g_endpoints.end())
            return;
        endpoint = found->second;
        g_endpoints.erase(found);
    }
    if (endpoint)
        endpoint->Withdraw();
}

std::vector<HWND> EnumerateWindowEndpoints()
{
    std::vector<HWND> windows;
    std::string folder = GetIpcFolder();
    if (folder.empty())
        return windows;
    std::vector<std::string> names;
    std::vector<std::string> bindings;
    auto endsWith = [](const std::string& name, const char* ending) {
        const std::size_t length = std::strlen(ending);
        return name.size() > length && name.compare(name.size() - length, length, ending) == 0;
    };
    if (DIR* directory = opendir(folder.c_str())) {
        while (dirent* entry = readdir(directory)) {
            std::string name = entry->d_name;
            if (endsWith(name, ".sock"))
                names.push_back(name);
            else if (endsWith(name, ".bind"))
                bindings.push_back(name);
        }
        closedir(directory);
    }
    // A process that died between binding its socket and publishing it
    // left the binding behind; a living one's is still on its way.
    for (const std::string& name : bindings) {
        int pid = 0;
        std::uintptr_t value = 0;
        if (ParseEndpointName(name, &pid, &value, ".bind") && pid > 0
            && pid != static_cast<int>(getpid()) && kill(pid, 0) != 0 && errno == ESRCH)
            unlink((folder + "/" + name).c_str());
    }
    // The names start with the time of publishing, in fixed-width hex.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        int pid = 0;
        std::uintptr_t value = 0;
        std::string path = folder + "/" + name;
        if (!ParseEndpointName(name, &pid, &value))
            continue;
        if (pid == static_cast<int>(getpid())) {
            HWND own = reinterpret_cast<HWND>(value);
            bool live = false;
            {
                std::lock_guard<std::mutex> lock(g_endpointMutex);
                live = g_endpoints.count(own) && g_endpoints[own] && IsWindow(own);
            }
            if (live) {
                windows.push_back(own);
            } else {
                WithdrawWindow(own);
                unlink(path.c_str());
            }
            continue;
        }
        CLocalSocket probe;
        DWORD error = ConnectEndpoint(probe, path, std::chrono::steady_clock::now());
        if (error == ERROR_INVALID_WINDOW_HANDLE) {
            // Nobody listens: the process that published it is gone.
            unlink(path.c_str());
            continue;
        }
        // Another user's, or a hung process's that takes no connection.
        if (error != 0)
            continue;
        windows.push_back(ForeignWindowHandle(std::make_shared<CEndpointWindow>(path, name, pid)));
    }
    return windows;
}
