// Serving one published window: listening on its socket, accepting
// connections from processes of the same user within the process's limits,
// reading one request each with deadlines, and delivering it to the window
// (only the messages the process admits) before answering. Where the
// socket lies and how other processes reach it is WindowEndpoints' and
// EndpointWindow's; the limits are EndpointUsage's.
#include "platform/ipc/WindowEndpoint.h"

#include "platform/afx/AfxRes.h"
#include "platform/errors/WinError.h"
#include "platform/ipc/EndpointUsage.h"
#include "platform/ipc/LocalSocket.h"
#include "platform/ipc/WindowEndpoints.h"
#include "platform/ipc/WindowWire.h"
#include "platform/process/HookSlot.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/window/WinMessages.h"
#include "platform/window/Wnd.h"

#include <QByteArray>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

using namespace quibel_platform;

namespace {

// Called once the socket is bound under its ".bind" name, before it listens and takes the
// endpoint's name, so a test can act in that gap; empty unless SetEndpointBindHookForTesting set
// it.
CHookSlot<EndpointBindHook> g_bindHook;

std::mutex g_filterMutex;
// Messages that Send and Post requests may deliver, shared by every endpoint and guarded by
// g_filterMutex because ChangeWindowMessageFilter may run on any thread; it starts empty, so such
// requests are refused until a message is added.
std::set<UINT> g_admitted;

bool IsAdmitted(UINT message)
{
    std::lock_guard<std::mutex> lock(g_filterMutex);
    return g_admitted.count(message) != 0;
}

} // namespace

CWindowEndpoint::CWindowEndpoint(HWND window, std::string path)
    : m_window(window)
    , m_path(std::move(path))
{
}

CWindowEndpoint::~CWindowEndpoint()
{
    m_connections.clear();
    StopListening();
}

// From another thread only the name is removed and deletion is queued to the endpoint's own
// thread. On its own thread a running handler (m_busy above zero) defers the delete to the
// outermost CBusy.
void CWindowEndpoint::Withdraw()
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

bool CWindowEndpoint::Listen()
{
    // The binding name swaps the last extension: ".../0001.42.7f.sock" is bound as
    // ".../0001.42.7f.bind".
    const std::string binding = m_path.substr(0, m_path.rfind('.')) + ".bind";
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Both names must fit sun_path with their terminating zero, since the final path is the one
    // peers connect to after the rename.
    if (m_path.size() >= sizeof address.sun_path || binding.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, binding.c_str(), binding.size() + 1);
    m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0)
        return false;
    const bool bound = bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (bound) {
        // The socket is limited to its owner before it is listened on or renamed.
        chmod(binding.c_str(), 0600);
        if (const EndpointBindHook hook = g_bindHook.Get())
            hook();
    }
    // The rename comes last so the ".sock" name only ever names a listening socket; on any failure
    // the binding is removed and the endpoint stays closed.
    if (!bound || listen(m_fd, 16) != 0 || rename(binding.c_str(), m_path.c_str()) != 0) {
        if (bound)
            unlink(binding.c_str());
        close(m_fd);
        m_fd = -1;
        return false;
    }
    KeepSpareDescriptor();
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    // The listening socket is non-blocking; each activation drains every pending connection in
    // Accept.
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { Accept(); });
    return true;
}

void CWindowEndpoint::StopListening()
{
    // StopListening can be called more than once; the notifier goes before its descriptor is
    // closed, and unlinking the name stops other processes finding the window.
    if (m_fd < 0)
        return;
    m_notifier.reset();
    close(m_fd);
    m_fd = -1;
    unlink(m_path.c_str());
}

void CWindowEndpoint::Accept()
{
    for (;;) {
        int fd = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            // When descriptors or memory run out, RefusePendingConnection is tried so the queue
            // keeps moving; if even that fails, listening pauses instead of the notifier firing
            // again in a tight loop.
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
        // A connection over the process's limits is answered ERROR_BUSY and not kept; `admitted`
        // is set only after AdmitConnection accepted it.
        if (!CEndpointUsage::Instance().AdmitConnection(connection->peer)) {
            Answer(*connection, ERROR_BUSY, 0, std::string());
            continue;
        }
        connection->admitted = true;
        // The lambdas capture the raw pointer; the notifier and timer are owned by the connection,
        // so they go with it, and `this` as context disconnects them if the endpoint is deleted.
        CServedConnection* raw = connection.get();
        connection->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(raw->notifier.get(), &QSocketNotifier::activated, this, [this, raw] { Read(raw); });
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

void CWindowEndpoint::PauseListening()
{
    if (!m_notifier)
        return;
    m_notifier->setEnabled(false);
    // Listening resumes after 100 ms unless StopListening has removed the notifier meanwhile.
    QTimer::singleShot(100, this, [this] {
        if (m_notifier)
            m_notifier->setEnabled(true);
    });
}

void CWindowEndpoint::ArmTimer(CServedConnection* connection)
{
    const WindowEndpointLimits limits = CEndpointUsage::Instance().Limits();
    // Example: idle 2000 ms, request 5000 ms, accepted at 0, last byte at 4000: idle due 6000,
    // request due 5000, so at 4000 the timer starts for 1000 ms.
    const auto due = std::min(connection->lastRead + std::chrono::milliseconds(limits.idleTimeout),
        connection->accepted + std::chrono::milliseconds(limits.requestTimeout));
    // Rounding up keeps the timer from firing before the deadline; a past deadline gives 0 and
    // fires at once.
    const auto left
        = std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
    connection->timer->start(static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
}

void CWindowEndpoint::Expire(CServedConnection* connection)
{
    // A timeout can arrive after Drop removed the connection; it is then ignored.
    if (!m_connections.count(connection))
        return;
    const WindowEndpointLimits limits = CEndpointUsage::Instance().Limits();
    const auto now = std::chrono::steady_clock::now();
    // Both deadlines are checked again because bytes read since arming may have moved the idle
    // deadline later; if neither passed, the timer is armed anew.
    if (now >= connection->lastRead + std::chrono::milliseconds(limits.idleTimeout)
        || now >= connection->accepted + std::chrono::milliseconds(limits.requestTimeout)) {
        Drop(connection);
        return;
    }
    ArmTimer(connection);
}

void CWindowEndpoint::Read(CServedConnection* connection)
{
    // Handling may send a message whose handler withdraws the endpoint; CBusy keeps it alive until
    // this call returns.
    CBusy busy(this);
    // Never more than the request states: a peer cannot make the
    // endpoint hold what it sends beyond it.
    char chunk[65536];
    while (std::size_t missing = connection->Missing()) {
        ssize_t got = recv(connection->fd, chunk, std::min(sizeof chunk, missing), 0);
        if (got > 0) {
            connection->buffer.append(chunk, static_cast<std::size_t>(got));
            connection->lastRead = std::chrono::steady_clock::now();
            // The header is checked the moment the buffer holds exactly its size; when that fails
            // the connection is already answered and dropped and must not be touched.
            if (connection->buffer.size() == sizeof(WindowRequestHeader) && !TakeHeader(connection))
                return;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // Nothing more to read now: the timer is rearmed from the latest lastRead and the notifier
        // brings the rest.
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
    // Swapping with an empty string frees the buffer's storage, which clear() would keep.
    std::string().swap(connection->buffer);
    // The notifier is disabled so nothing more is read from this connection while its request is
    // handled.
    connection->notifier->setEnabled(false);
    Handle(connection, connection->header, payload);
}

bool CWindowEndpoint::TakeHeader(CServedConnection* connection)
{
    WindowRequestHeader& header = connection->header;
    std::memcpy(&header, connection->buffer.data(), sizeof header);
    // A wrong magic or a block larger than kMaximumCopyDataSize is answered ERROR_INVALID_DATA
    // before any of the block is read.
    if (std::memcmp(header.magic, kWindowRequestMagic, 4) != 0
        || header.payloadLength > kMaximumCopyDataSize) {
        Finish(connection, ERROR_INVALID_DATA, 0, std::string());
        return false;
    }
    if (header.payloadLength > 0) {
        // The block's bytes are reserved against the process's limit before they are read;
        // refused, the peer gets ERROR_BUSY. Reserving the buffer's capacity lets the appends in
        // Read fill it without regrowing.
        if (!CEndpointUsage::Instance().ReserveBytes(header.payloadLength)) {
            Finish(connection, ERROR_BUSY, 0, std::string());
            return false;
        }
        connection->reserved = header.payloadLength;
        connection->buffer.reserve(sizeof header + header.payloadLength);
    }
    return true;
}

void CWindowEndpoint::Handle(
    CServedConnection* connection, const WindowRequestHeader& header, const QByteArray& payload)
{
    // The window may have gone while the request was being read.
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
        Finish(connection, 0, ShowWindow(m_window, static_cast<int>(header.wParam)), std::string());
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
    // A kind outside the switch reaches here and is answered ERROR_INVALID_PARAMETER.
    Finish(connection, ERROR_INVALID_PARAMETER, 0, std::string());
}

void CWindowEndpoint::Deliver(
    CServedConnection* connection, const WindowRequestHeader& header, const QByteArray& payload)
{
    // Only Send and Post requests pass through the message filter; Show, IsIconic, SetForeground
    // and GetText are served for any admitted connection.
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
            // The endpoint may have been withdrawn before the queued call runs; then the block is
            // not delivered.
            if (m_withdrawn)
                return;
            CBusy busy(this);
            // The block points into the lambda's copy of the payload, which lives through the
            // SendMessage call.
            COPYDATASTRUCT block {static_cast<ULONG_PTR>(tag), static_cast<DWORD>(payload.size()),
                const_cast<char*>(payload.constData())};
            SendMessage(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block));
        });
        return;
    }
    if (static_cast<WindowRequestKind>(header.kind) == WindowRequestKind::Post) {
        BOOL posted = PostMessage(m_window, header.message, static_cast<WPARAM>(header.wParam),
            static_cast<LPARAM>(header.lParam));
        // A failed post reports the error that PostMessage left.
        Finish(connection, posted ? 0 : GetLastError(), posted, std::string());
        return;
    }
    LRESULT result = SendMessage(m_window, header.message, static_cast<WPARAM>(header.wParam),
        static_cast<LPARAM>(header.lParam));
    Finish(connection, 0, result, std::string());
}

void CWindowEndpoint::Finish(
    CServedConnection* connection, DWORD status, LRESULT result, const std::string& text)
{
    Answer(*connection, status, result, text);
    Drop(connection);
}

void CWindowEndpoint::Answer(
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

void CWindowEndpoint::Drop(CServedConnection* connection)
{
    connection->notifier->setEnabled(false);
    connection->timer->stop();
    connection->Leave();
    // Not deleted inside its own notifier's signal.
    std::shared_ptr<CServedConnection> held = m_connections[connection];
    m_connections.erase(connection);
    QTimer::singleShot(0, this, [held] {});
}

EndpointBindHook SetEndpointBindHookForTesting(EndpointBindHook hook)
{
    return g_bindHook.Set(std::move(hook));
}

BOOL ChangeWindowMessageFilter(UINT message, DWORD flag)
{
    std::lock_guard<std::mutex> lock(g_filterMutex);
    // Only MSGFLT_ADD and MSGFLT_REMOVE change the filter; adding a message twice leaves it
    // admitted once, and any other flag returns FALSE and changes nothing.
    if (flag == MSGFLT_ADD)
        g_admitted.insert(message);
    else if (flag == MSGFLT_REMOVE)
        g_admitted.erase(message);
    else
        return FALSE;
    return TRUE;
}
