// Internal to the platform library: one published window of this process,
// a listening socket served on the window's thread that takes one request
// per connection from a process of the same user and answers it. Naming,
// publishing and finding the endpoints is WindowEndpoints'; what the
// endpoints hold against their limits is EndpointUsage's.
#pragma once

#include "platform/WinTypes.h"

#include <QObject>
#include <QSocketNotifier>

#include <map>
#include <memory>
#include <string>

class QByteArray;

namespace quibel_platform {

struct CServedConnection;
struct WindowRequestHeader;

class CWindowEndpoint : public QObject
{
public:
    CWindowEndpoint(HWND window, std::string path);
    ~CWindowEndpoint() override;
    // The window goes: nobody reaches it from now on. A handler of this
    // endpoint that is still running (the window may be destroyed from
    // inside the message it delivers) keeps the object until it returns.
    void Withdraw();
    // The socket is bound under a name nobody looks for and takes the
    // endpoint's name only once it listens: another process that looked for
    // windows in between would find a socket refusing connections, take it
    // for one that a dead process left, remove it, and the window could
    // never be found (as a process starting on a busy machine was not).
    bool Listen();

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

    void StopListening();
    void Accept();
    // Neither a connection nor a descriptor to refuse it with: the socket is
    // left alone for a moment rather than asked again at once.
    void PauseListening();
    // The connection's next deadline: idle since its last byte, or its
    // request unfinished too long.
    void ArmTimer(CServedConnection* connection);
    void Expire(CServedConnection* connection);
    void Read(CServedConnection* connection);
    // Checks the header that has just arrived and holds the room for its
    // block; false when the connection has been answered and closed.
    bool TakeHeader(CServedConnection* connection);
    void Handle(CServedConnection* connection, const WindowRequestHeader& header,
        const QByteArray& payload);
    void Deliver(CServedConnection* connection, const WindowRequestHeader& header,
        const QByteArray& payload);
    void Finish(
        CServedConnection* connection, DWORD status, LRESULT result, const std::string& text);
    static void Answer(
        const CServedConnection& connection, DWORD status, LRESULT result, const std::string& text);
    void Drop(CServedConnection* connection);

    HWND m_window;
    std::string m_path;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::map<CServedConnection*, std::shared_ptr<CServedConnection>> m_connections;
    int m_busy = 0;
    bool m_withdrawn = false;
};

} // namespace quibel_platform
