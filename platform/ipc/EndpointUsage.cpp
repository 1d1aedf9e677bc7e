// What the published windows of this process hold against their limits:
// the limits themselves (read and tightened through WindowEndpoints.h),
// the count of connections and buffered bytes, the spare descriptor, and
// the served connection's giving back of its share. Accepting and serving
// connections is WindowEndpoint's.
#include "platform/ipc/EndpointUsage.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quibel_platform {

namespace {

// Guards the spare descriptor and is kept apart from CEndpointUsage's own mutex.
std::mutex g_spareMutex;
// Stays -1 until KeepSpareDescriptor first runs, and again if reopening fails after a refusal.
int g_spareFd = -1;

} // namespace

CEndpointUsage& CEndpointUsage::Instance()
{
    // It is never deleted, so it is never destroyed while a connection is still giving back its
    // share.
    static auto* usage = new CEndpointUsage;
    return *usage;
}

WindowEndpointLimits CEndpointUsage::Limits()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_limits;
}

void CEndpointUsage::SetLimits(const WindowEndpointLimits& limits)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_limits = limits;
}

bool CEndpointUsage::AdmitConnection(long peer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A refused peer that held nothing is erased again, because operator[] inserted it at zero.
    // The map so holds only peers with open connections. Example: with connectionsPerPeer 2, a
    // peer holding 2 is refused and keeps its entry.
    if (m_connections >= m_limits.connections || m_perPeer[peer] >= m_limits.connectionsPerPeer) {
        if (m_perPeer[peer] == 0)
            m_perPeer.erase(peer);
        return false;
    }
    ++m_connections;
    ++m_perPeer[peer];
    return true;
}

void CEndpointUsage::ReleaseConnection(long peer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_connections;
    if (--m_perPeer[peer] == 0)
        m_perPeer.erase(peer);
}

bool CEndpointUsage::ReserveBytes(std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The check is written as the limit minus the bytes so the sum cannot wrap. Example: a limit
    // of 100, 40 buffered and 70 asked gives 40 > 30, which refuses. A request above the whole
    // limit is refused before that subtraction.
    if (bytes > m_limits.bufferedBytes || m_buffered > m_limits.bufferedBytes - bytes)
        return false;
    m_buffered += bytes;
    return true;
}

void CEndpointUsage::ReleaseBytes(std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_buffered -= bytes;
}

void KeepSpareDescriptor()
{
    std::lock_guard<std::mutex> lock(g_spareMutex);
    // Only one spare is held; a second call while it is open does nothing.
    if (g_spareFd < 0)
        g_spareFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
}

bool RefusePendingConnection(int listening)
{
    std::lock_guard<std::mutex> lock(g_spareMutex);
    if (g_spareFd < 0)
        return false;
    // Gives up the reserve so accept4 has a free descriptor even at the open-file limit. The spare
    // is reopened afterwards whether or not a connection was taken.
    close(g_spareFd);
    const int fd = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0)
        close(fd);
    g_spareFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    return fd >= 0;
}

CServedConnection::~CServedConnection()
{
    close(fd);
    Leave();
    // The reserved bytes of a partly received block go back only after the socket is closed and
    // the connection has left.
    if (reserved)
        CEndpointUsage::Instance().ReleaseBytes(reserved);
}

void CServedConnection::Leave()
{
    if (admitted)
        CEndpointUsage::Instance().ReleaseConnection(peer);
    admitted = false;
}

} // namespace quibel_platform

using namespace quibel_platform;

WindowEndpointLimits GetWindowEndpointLimits()
{
    return CEndpointUsage::Instance().Limits();
}

void SetWindowEndpointLimits(const WindowEndpointLimits& limits)
{
    CEndpointUsage::Instance().SetLimits(limits);
}
