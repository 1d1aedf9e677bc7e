/*
 * Serves one DDE service over a Unix stream socket at the path GetDdeServicePath gives for the
 * service name, on a thread of its own. The constructor binds the socket, opens a wake pipe and
 * starts Run. Run polls the pipe, the listener and each accepted connection, and hands readable
 * connections to Serve. Serve splits the bytes into frames: a connect opens a conversation, and a
 * request is recorded and answered from the table. Answer, SetSilent and Requests share that table
 * with the thread under m_mutex, and the destructor writes to the pipe to end the loop before it
 * closes anything.
 */
#include "support/DdeTestServer.h"

#include "platform/ipc/Dde.h"
#include "platform/ipc/DdeWire.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testdde {

CDdeTestServer::CDdeTestServer(const std::string& service)
    : m_service(service)
{
    const std::string path = GetDdeServicePath(service.c_str());
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The path must fit in sun_path with its terminating zero, so a path of exactly that size is
    // refused. On any early return m_listener stays -1, so IsListening reports false and no thread
    // starts.
    if (path.empty() || path.size() >= sizeof address.sun_path || pipe2(m_wake, O_CLOEXEC) != 0)
        return;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Removes a socket file left at the path by an earlier run; bind fails on an existing path.
    unlink(path.c_str());
    m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listener < 0)
        return;
    // The listener is reset to -1 on failure so the destructor neither closes it nor unlinks a
    // path this object never bound.
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(m_listener, 8) != 0) {
        close(m_listener);
        m_listener = -1;
        return;
    }
    m_thread = std::thread([this] { Run(); });
}

CDdeTestServer::~CDdeTestServer()
{
    if (m_thread.joinable()) {
        // One byte on the wake pipe gives the pipe's poll entry an event, which ends Run's loop.
        // Without it, poll waits with no timeout and join never returns.
        const char stop = 1;
        (void)!write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    if (m_listener >= 0) {
        close(m_listener);
        unlink(GetDdeServicePath(m_service.c_str()).c_str());
    }
    // Either end is still -1 when pipe2 failed or was never reached.
    for (int fd : m_wake) {
        if (fd >= 0)
            close(fd);
    }
}

void CDdeTestServer::Answer(
    const std::string& topic, const std::string& item, const std::string& data)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[topic][item] = data;
}

void CDdeTestServer::SetSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_silent = silent;
}

std::vector<std::pair<std::string, std::string>> CDdeTestServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void CDdeTestServer::Run()
{
    std::vector<Connection> connections;
    for (;;) {
        // The poll set is rebuilt on each pass: index 0 is the wake pipe, 1 is the listener and i
        // + 2 is connection i. Serving below relies on that layout.
        std::vector<pollfd> entries {{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        for (const Connection& connection : connections)
            entries.push_back({connection.fd, POLLIN, 0});
        // An interrupted poll is retried; any other error ends the loop and closes every
        // connection.
        if (poll(entries.data(), entries.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Any event on the wake pipe, hangup included, stops the loop before pending connections
        // are served.
        if (entries[0].revents)
            break;
        // Served in the order polled; a closed one leaves the list.
        std::vector<Connection> kept;
        for (std::size_t i = 0; i < connections.size(); ++i) {
            Connection& connection = connections[i];
            if (entries[i + 2].revents && !Serve(connection)) {
                close(connection.fd);
                continue;
            }
            kept.push_back(std::move(connection));
        }
        // A new connection goes after the kept ones, so the next pass polls it at the index that
        // matches its place.
        if (entries[1].revents & POLLIN) {
            int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0)
                kept.push_back(Connection {fd, std::string(), std::string()});
        }
        connections = std::move(kept);
    }
    for (const Connection& connection : connections)
        close(connection.fd);
}

bool CDdeTestServer::Serve(Connection& connection)
{
    char chunk[4096];
    ssize_t got = recv(connection.fd, chunk, sizeof chunk, MSG_DONTWAIT);
    // A return of 0 means the peer closed, so the connection goes. EAGAIN or EINTR keeps it open.
    if (got <= 0)
        return got < 0 && (errno == EAGAIN || errno == EINTR);
    connection.buffer.append(chunk, static_cast<std::size_t>(got));
    // Handles every complete frame in the buffer. A partial frame stays for the next recv: with a
    // full header and 3 of 5 payload bytes, it returns true and keeps all of them.
    for (;;) {
        DdeWireHeader header {};
        if (connection.buffer.size() < sizeof header)
            return true;
        std::memcpy(&header, connection.buffer.data(), sizeof header);
        // A bad header leaves no way to find the next frame, so the connection is closed.
        if (!IsDdeWireHeader(header))
            return false;
        if (connection.buffer.size() < sizeof header + header.length)
            return true;
        std::string payload = connection.buffer.substr(sizeof header, header.length);
        connection.buffer.erase(0, sizeof header + header.length);
        std::string reply;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (header.kind == DDE_WIRE_CONNECT) {
                // The connect payload is the service, a zero byte, then the topic. Without the
                // zero byte the topic is empty.
                const std::size_t split = payload.find('\0');
                const std::string service = payload.substr(0, split);
                const std::string topic
                    = split == std::string::npos ? std::string() : payload.substr(split + 1);
                // A conversation opens only when the service matches without regard to case and
                // Answer has already been given for the topic. A later connect on the same
                // connection replaces the topic.
                connection.open
                    = strcasecmp(service.c_str(), m_service.c_str()) == 0 && m_answers.count(topic);
                connection.topic = topic;
                reply = MakeDdeFrame(connection.open ? DDE_WIRE_ACK : DDE_WIRE_NACK, 0, "");
            } else if (header.kind == DDE_WIRE_REQUEST && connection.open) {
                m_requests.emplace_back(connection.topic, payload);
                // In silent mode the request stays recorded but the continue skips the reply, and
                // the connection stays open.
                if (m_silent)
                    continue;
                // An open conversation means the topic already has an entry, so operator[] finds
                // it rather than adding one.
                const auto& items = m_answers[connection.topic];
                auto found = items.find(payload);
                reply = found == items.end() ? MakeDdeFrame(DDE_WIRE_NACK, 0, "")
                                             : MakeDdeFrame(DDE_WIRE_ACK, 0, found->second);
            } else {
                // A request before an accepted connect, or a frame of any other kind, ends the
                // conversation.
                return false;
            }
        }
        // MSG_NOSIGNAL keeps a vanished client from raising SIGPIPE. A short write is treated as
        // failure and the connection is closed.
        if (send(connection.fd, reply.data(), reply.size(), MSG_NOSIGNAL)
            != static_cast<ssize_t>(reply.size()))
            return false;
    }
}

} // namespace testdde
