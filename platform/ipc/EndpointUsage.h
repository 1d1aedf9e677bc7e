// Internal to the platform library: what the published windows of this
// process hold at once (connections of each peer and of all, bytes of
// blocks being received) against their limits, a connection that gives back
// its share when it closes, and a descriptor kept in reserve to refuse a
// connection at the open-file limit. Serving a request is WindowEndpoint's.
#pragma once

#include "platform/ipc/WindowEndpoints.h"
#include "platform/ipc/WindowWire.h"

#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace quibel_platform {

// What the endpoints of this process hold at once, against their limits;
// the endpoints of several threads share it.
class CEndpointUsage
{
public:
    static CEndpointUsage& Instance();

    WindowEndpointLimits Limits();
    void SetLimits(const WindowEndpointLimits& limits);
    bool AdmitConnection(long peer);
    void ReleaseConnection(long peer);
    bool ReserveBytes(std::size_t bytes);
    void ReleaseBytes(std::size_t bytes);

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
void KeepSpareDescriptor();
// Takes one pending connection of the listening socket and closes it; false
// when none could be taken.
bool RefusePendingConnection(int listening);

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
    ~CServedConnection();
    // The connection counts no more against the connection limits.
    void Leave();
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

} // namespace quibel_platform
