// A scripted HTTP/1.1 server on 127.0.0.1 at a port of the system's choosing,
// plain or over TLS, for the network tests. Each route answers with a script
// of responses (status, headers and body; a delay, a trickle or silence;
// Content-Length, chunked or close-delimited bodies) or a handler, and the
// server records every request it received. Unknown targets get 404. The
// destructor stops the server and ends every connection, silent ones too.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testnet {

struct HttpHeader
{
    std::string name;
    std::string value;
};

struct RecordedRequest
{
    // The connection's number in the order connections were accepted.
    int connection = 0;
    std::string method;
    std::string target;
    std::string version;
    std::vector<HttpHeader> headers;
    std::string body;
    std::chrono::steady_clock::time_point received;
    // What became of the answer so far: the body bytes the server could
    // send, whether it sent the whole answer, and whether it is done with it
    // (answered, or the client went away).
    std::size_t bodyBytesSent = 0;
    bool answered = false;
    bool finished = false;

    // The first value of the header (its name without case); "" when absent.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

struct HttpResponse
{
    enum class Framing
    {
        Length,
        Chunked,
        // No length; the server closes the connection after the body.
        Close,
    };

    int status = 200;
    std::vector<HttpHeader> headers;
    std::string body;
    Framing framing = Framing::Length;
    // Waits before the status line.
    std::chrono::milliseconds delay {0};
    // Sends the body in pieces of this many bytes (0: at once), waiting
    // `trickleInterval` before each.
    std::size_t trickleBytes = 0;
    std::chrono::milliseconds trickleInterval {0};
    // Reads the request and never answers.
    bool silent = false;
    // Sends the headers and this much of the body, then nothing more.
    std::size_t silentAfterBodyBytes = static_cast<std::size_t>(-1);

    // A part of the answer that never ends: `endlessText` goes out again and
    // again, as fast as the client takes it, until the client goes away.
    // Interim: in place of the answer (say "HTTP/1.1 100 Continue\r\n\r\n");
    // Headers: after the headers listed; Trailers: after the last chunk of a
    // chunked body (say "X-T: trailer\r\n").
    enum class Endless
    {
        Nothing,
        Interim,
        Headers,
        Trailers,
    };
    Endless endless = Endless::Nothing;
    std::string endlessText;

    static HttpResponse Text(int status, std::string body);
    static HttpResponse Redirect(int status, std::string location);
    HttpResponse& With(std::string name, std::string value);
};

using HttpHandler = std::function<HttpResponse(const RecordedRequest&)>;

struct TlsContext;
struct RouteScript;
struct ServerConnection;

class HttpTestServer
{
public:
    // Plain HTTP.
    HttpTestServer();
    // HTTPS with a certificate (its chain in PEM) and its key.
    HttpTestServer(const std::string& certificateFile, const std::string& keyFile);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by the target ("https" over TLS).
    std::string Url(const std::string& target, const std::string& host = "127.0.0.1") const;

    // `target` is the request target as sent (path and query). The
    // responses answer in turn; the last one answers every request after.
    void Route(const std::string& target, std::vector<HttpResponse> responses);
    void Route(const std::string& target, HttpResponse response);
    void Route(const std::string& target, HttpHandler handler);

    std::vector<RecordedRequest> Requests() const;
    // Waits until the requests recorded so far satisfy `condition`; false
    // after `timeout`.
    bool WaitFor(const std::function<bool(const std::vector<RecordedRequest>&)>& condition,
        std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // Waits until `count` connections were accepted (a client that speaks
    // first may send nothing at all); false after `timeout`.
    bool WaitForConnections(
        std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // Waits until exactly `count` of the accepted connections are still
    // open (neither side has closed them); false after `timeout`.
    bool WaitForOpenConnections(
        std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // Waits this long after accepting a connection before reading its first
    // request, as a TCP and TLS handshake over a real network costs.
    void SetNewConnectionDelay(std::chrono::milliseconds delay);

private:
    void Listen();
    void AcceptLoop();
    void Serve(std::shared_ptr<ServerConnection> connection);
    HttpResponse Answer(const RecordedRequest& request);
    // Waits `duration` or until the server stops; false when it stopped.
    bool Pause(std::chrono::milliseconds duration);
    void UpdateRecord(std::size_t index, std::size_t bodyBytesSent, bool answered, bool finished);

    std::unique_ptr<TlsContext> m_tls;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_acceptThread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_stopping = false;
    std::chrono::milliseconds m_newConnectionDelay {0};
    std::map<std::string, std::shared_ptr<RouteScript>> m_routes;
    std::vector<RecordedRequest> m_requests;
    std::vector<std::shared_ptr<ServerConnection>> m_connections;
    std::vector<std::thread> m_threads;
};

// Answers 401 with a Basic challenge until the request carries the user and
// password, then `granted`.
HttpHandler RequireBasicAuth(std::string user, std::string password, HttpResponse granted);
// The same with a Digest challenge (MD5, qop "auth").
HttpHandler RequireDigestAuth(std::string user, std::string password, HttpResponse granted);
// `page` with a Last-Modified header of `lastModified`, or 304 when the
// request's If-Modified-Since is not older.
HttpHandler ServeWithLastModified(std::int64_t lastModified, HttpResponse page);
// The HTTP date of a time ("Sun, 06 Nov 1994 08:49:37 GMT").
std::string HttpDate(std::int64_t time);

} // namespace testnet
