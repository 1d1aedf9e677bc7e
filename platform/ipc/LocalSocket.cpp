/*
 * Unix stream sockets to another process of the same user, with every wait bounded by a deadline.
 * Connect makes the socket, bounds the connect itself and checks the peer's uid. WriteAll and
 * ReadAll then loop over non-blocking send and recv, each step gated by Wait, which polls until
 * the socket is ready or the deadline passes. m_timedOut records whether a failure came from the
 * deadline rather than from the peer.
 */
#include "platform/ipc/LocalSocket.h"

#include "platform/errors/ErrorText.h"
#include "platform/errors/WinError.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace quibel_platform {

namespace {

bool GetPeerCredentials(int fd, struct ucred& credentials)
{
    socklen_t size = sizeof credentials;
    // SO_PEERCRED gives the uid and pid of the process at the other end.
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0;
}

} // namespace

long GetSocketPeerUid(int fd)
{
    struct ucred credentials;
    // -1 when the credentials cannot be read.
    return GetPeerCredentials(fd, credentials) ? static_cast<long>(credentials.uid) : -1;
}

long GetSocketPeerPid(int fd)
{
    struct ucred credentials;
    return GetPeerCredentials(fd, credentials) ? static_cast<long>(credentials.pid) : -1;
}

CLocalSocket::~CLocalSocket()
{
    Close();
}

void CLocalSocket::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
}

DWORD CLocalSocket::Connect(const std::string& path, Deadline deadline)
{
    // Connecting again first drops any earlier connection.
    Close();
    m_timedOut = false;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The path and its terminating zero must fit in sun_path.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return ERROR_FILENAME_EXCED_RANGE;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline - std::chrono::steady_clock::now());
    // A deadline already passed asks without waiting.
    m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (left.count() > 0 ? 0 : SOCK_NONBLOCK), 0);
    if (m_fd < 0)
        return ErrorFromErrno(errno);
    if (left.count() > 0) {
        // A peer that accepts nothing fills its queue; connect would then
        // wait for ever.
        timeval wait {static_cast<time_t>(left.count() / 1000000),
            static_cast<suseconds_t>(left.count() % 1000000)};
        setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    }
    if (connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        Close();
        // EAGAIN means the peer's accept queue is full: at once on the non-blocking socket, or
        // after SO_SNDTIMEO ran out on the blocking one. Both count as the deadline passing.
        if (error == EAGAIN || error == EINPROGRESS) {
            m_timedOut = true;
            return ERROR_TIMEOUT;
        }
        // No listener on the socket file, or no file at all, becomes ERROR_FILE_NOT_FOUND.
        return error == ECONNREFUSED || error == ENOENT ? ERROR_FILE_NOT_FOUND
                                                        : ErrorFromErrno(error);
    }
    // A peer of another user is refused, and so is one whose credentials cannot be read, since -1
    // never equals a uid.
    if (GetSocketPeerUid(m_fd) != static_cast<long>(getuid())) {
        Close();
        return ERROR_ACCESS_DENIED;
    }
    return 0;
}

bool CLocalSocket::WriteAll(const void* data, std::size_t size, Deadline deadline)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        if (!Wait(POLLOUT, deadline))
            return false;
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. MSG_DONTWAIT keeps a
        // send from blocking past the deadline after poll reported the socket ready.
        ssize_t written = send(m_fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool CLocalSocket::ReadAll(void* data, std::size_t size, Deadline deadline)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        if (!Wait(POLLIN, deadline))
            return false;
        ssize_t got = recv(m_fd, bytes, size, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // A recv of 0 means the peer closed before all the bytes came.
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool CLocalSocket::Wait(short events, Deadline deadline)
{
    // A closed socket fails without marking a time-out.
    if (m_fd < 0)
        return false;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            m_timedOut = true;
            return false;
        }
        // Rounded up: a time-out never ends before its deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        pollfd entry {m_fd, events, 0};
        int ready = poll(&entry, 1, static_cast<int>(left.count()));
        // Any event, hang-up and error included, counts as ready; the send or recv that follows
        // reports the failure.
        if (ready > 0)
            return true;
        // An EINTR goes round again and works out anew what time is left.
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

} // namespace quibel_platform
