// Internal to the platform library: the client end of a local socket in the
// per-user folder, with a deadline on every step, so that a hung peer never
// holds the caller longer than it asked for.
#pragma once

#include "platform/WinTypes.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace quibel_platform {

using Deadline = std::chrono::steady_clock::time_point;

// The user id of the process at the other end of a connected socket; -1 when
// unknown.
long GetSocketPeerUid(int fd);
// The process id of the peer of a connected socket; -1 when unknown.
long GetSocketPeerPid(int fd);

class CLocalSocket
{
public:
    CLocalSocket() = default;
    ~CLocalSocket();
    CLocalSocket(const CLocalSocket&) = delete;
    CLocalSocket& operator=(const CLocalSocket&) = delete;

    // 0 when connected to a peer that runs as this user. ERROR_FILE_NOT_FOUND
    // when nobody listens there, ERROR_ACCESS_DENIED for a peer of another
    // user, ERROR_TIMEOUT when the peer has not taken the connection by the
    // deadline (a hung peer whose queue is full; a deadline already passed
    // asks without waiting), another Windows error for the rest.
    DWORD Connect(const std::string& path, Deadline deadline);
    // False when the peer went, the deadline passed or the socket is closed.
    bool WriteAll(const void* data, std::size_t size, Deadline deadline);
    bool ReadAll(void* data, std::size_t size, Deadline deadline);
    bool TimedOut() const { return m_timedOut; }
    bool IsOpen() const { return m_fd >= 0; }
    void Close();

private:
    bool Wait(short events, Deadline deadline);

    int m_fd = -1;
    bool m_timedOut = false;
};

} // namespace quibel_platform
