// A DDE service for the tests, as a browser would offer one: it listens for
// its service name in the per-user folder on a thread of its own, accepts
// conversations on the topics it knows, answers requests for the items it was
// given and refuses the rest. It can also stay silent on requests (a hung
// browser). The destructor stops it and ends every conversation.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testdde {

class CDdeTestServer
{
public:
    explicit CDdeTestServer(const std::string& service);
    ~CDdeTestServer();
    CDdeTestServer(const CDdeTestServer&) = delete;
    CDdeTestServer& operator=(const CDdeTestServer&) = delete;

    // False when the socket could not be made.
    bool IsListening() const { return m_listener >= 0; }

    // Conversations on the topic are accepted; the item answers with the
    // bytes as they are (a text reply includes its terminating zero).
    void Answer(const std::string& topic, const std::string& item, const std::string& data);
    // Requests are read but never answered.
    void SetSilent(bool silent);
    // The (topic, item) of every request received, in order.
    std::vector<std::pair<std::string, std::string>> Requests() const;

private:
    struct Connection
    {
        int fd;
        std::string buffer;
        std::string topic;
        bool open = false;
    };

    void Run();
    // False when the connection is to be closed.
    bool Serve(Connection& connection);

    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::string m_service;
    mutable std::mutex m_mutex;
    std::map<std::string, std::map<std::string, std::string>> m_answers;
    bool m_silent = false;
    std::vector<std::pair<std::string, std::string>> m_requests;
    std::thread m_thread;
};

} // namespace testdde
