/*
 * A loopback HTTP/1.1 test server, plain or TLS. Listen binds an ephemeral port and starts
 * AcceptLoop, which starts one Serve thread per connection. Serve parses each request, records it
 * and asks Answer for a response from the route table: a scripted sequence, a handler, or 404. It
 * then writes the response with the framing, delay, trickle, silence or endless text asked for,
 * updating the record as body bytes go out. m_mutex guards routes, records, connections and the
 * stopping flag; m_changed wakes waiters and ends pauses when the destructor stops the server.
 */
#include "support/HttpTestServer.h"

#include "platform/text/Ascii.h"
#include "platform/text/CString.h"
#include "platform/time/WinTime.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <stdexcept>

namespace testnet {

// Owns the server's SSL_CTX; freeing a null context is a no-op in OpenSSL.
struct TlsContext
{
    SSL_CTX* context = nullptr;
    ~TlsContext() { SSL_CTX_free(context); }
};

// A route is either a sequence of responses with the index of the next one, or a handler. Answer
// uses the handler whenever one is set.
struct RouteScript
{
    std::vector<HttpResponse> responses;
    std::size_t next = 0;
    HttpHandler handler;
};

// Shared between AcceptLoop, its Serve thread and the destructor, which shuts down only
// connections still marked open.
struct ServerConnection
{
    int fd = -1;
    SSL* ssl = nullptr;
    int id = 0;
    // Guarded by the server's mutex: the stopper shuts open sockets down.
    bool open = true;
};

namespace {

// Request headers beyond this are a broken client; the connection ends. It
// leaves room for the request line of a redirect to a long address.
constexpr std::size_t kLongestRequestHead = 1024 * 1024;
// Caps the body read for one request, whatever Content-Length says.
constexpr std::size_t kLongestRequestBody = 16 * 1024 * 1024;
// The body piece size when no trickle is set, and the least size of a batch in SendEndlessly.
constexpr std::size_t kUntrickledPiece = 64 * 1024;
// Small, so that what the server has sent shows what the client has read.
constexpr int kSendBuffer = 64 * 1024;

// Statuses not listed get the generic phrase "Status"; only the code matters to clients.
const char* ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 408:
        return "Request Timeout";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

bool SendAll(ServerConnection& connection, const char* data, std::size_t size);

std::string Lower(std::string text)
{
    for (char& c : text)
        c = AsciiLower(c);
    return text;
}

std::string Trim(const std::string& text)
{
    return CString(text).Trim(" \t").Str();
}

// Writes two lowercase hex digits per digest byte, so a 16-byte MD5 gives 32 characters. pair
// holds the two digits and the zero.
std::string Md5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

std::string Base64(const std::string& text)
{
    // Sizes 4 characters per started 3-byte group plus one for the zero EVP_EncodeBlock writes,
    // then trims to the length it returns. For example, "u:p" gives 5 bytes trimmed to "dTpw".
    std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// The parameters of a Digest authorization: name=value or name="value",
// separated by commas.
std::map<std::string, std::string> DigestParameters(const std::string& text)
{
    std::map<std::string, std::string> parameters;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ','))
            ++i;
        const std::size_t equals = text.find('=', i);
        // Parsing stops at the first stretch with no '=' left; whatever follows is ignored.
        if (equals == std::string::npos)
            break;
        const std::string name = Lower(Trim(text.substr(i, equals - i)));
        i = equals + 1;
        std::string value;
        if (i < text.size() && text[i] == '"') {
            const std::size_t quote = text.find('"', i + 1);
            value = text.substr(
                i + 1, quote == std::string::npos ? std::string::npos : quote - i - 1);
            i = quote == std::string::npos ? text.size() : quote + 1;
        } else {
            const std::size_t comma = text.find(',', i);
            value
                = Trim(text.substr(i, comma == std::string::npos ? std::string::npos : comma - i));
            i = comma == std::string::npos ? text.size() : comma;
        }
        parameters[name] = value;
    }
    return parameters;
}

// "Sun, 06 Nov 1994 08:49:37 GMT"; -1 when it is not one.
std::int64_t ParseHttpDate(const std::string& text)
{
    static const char* const kMonths[]
        = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char weekday[4] = {}, monthName[4] = {};
    std::tm fields = {};
    // All seven fields must match or the text is refused. The weekday is read but never checked
    // against the date, and month names must match in case.
    if (std::sscanf(text.c_str(), "%3s, %d %3s %d %d:%d:%d GMT", weekday, &fields.tm_mday,
            monthName, &fields.tm_year, &fields.tm_hour, &fields.tm_min, &fields.tm_sec)
        != 7)
        return -1;
    fields.tm_mon = -1;
    for (int i = 0; i < 12; ++i) {
        if (std::strcmp(monthName, kMonths[i]) == 0)
            fields.tm_mon = i;
    }
    if (fields.tm_mon < 0)
        return -1;
    // Subtracts 1900 because struct tm counts years from 1900. "Sun, 06 Nov 1994 08:49:37 GMT"
    // gives tm_mday 6, tm_mon 10 and tm_year 94.
    fields.tm_year -= 1900;
    return MkGmTime64(&fields);
}

HttpResponse Challenge(const std::string& header)
{
    return HttpResponse::Text(401, "authorization required").With("WWW-Authenticate", header);
}

} // namespace

// Returns the first header whose name matches without regard to case. An absent header and an
// empty one both give an empty string; HasHeader tells them apart.
std::string RecordedRequest::Header(const std::string& name) const
{
    for (const HttpHeader& header : headers) {
        if (AsciiEqualNoCase(header.name, name))
            return header.value;
    }
    return std::string();
}

bool RecordedRequest::HasHeader(const std::string& name) const
{
    for (const HttpHeader& header : headers) {
        if (AsciiEqualNoCase(header.name, name))
            return true;
    }
    return false;
}

// Only Content-Type is set here; Serve adds Content-Length when no header gives one.
HttpResponse HttpResponse::Text(int status, std::string body)
{
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    response.headers.push_back({"Content-Type", "text/html"});
    return response;
}

HttpResponse HttpResponse::Redirect(int status, std::string location)
{
    return Text(status, "moved").With("Location", std::move(location));
}

// Appends rather than replaces, so two calls with the same name send both headers. Returning *this
// allows chains such as Text(...).With(...).With(...).
HttpResponse& HttpResponse::With(std::string name, std::string value)
{
    headers.push_back({std::move(name), std::move(value)});
    return *this;
}

namespace {

// Loops because send may write only part of the data. SSL_write takes an int, so each call is
// capped at 1 MiB. A result of zero or less, whether a closed peer or a shut-down socket, ends
// with false.
bool SendAll(ServerConnection& connection, const char* data, std::size_t size)
{
    while (size > 0) {
        long sent;
        if (connection.ssl) {
            sent = SSL_write(
                connection.ssl, data, static_cast<int>(std::min<std::size_t>(size, 1 << 20)));
        } else {
            sent = ::send(connection.fd, data, size, MSG_NOSIGNAL);
        }
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Sends the text over and over until the client goes away or the server
// stops (which shuts the socket down).
void SendEndlessly(ServerConnection& connection, const std::string& text)
{
    if (text.empty())
        return;
    std::string batch;
    while (batch.size() < kUntrickledPiece)
        batch += text;
    while (SendAll(connection, batch.data(), batch.size())) { }
}

// Callers treat any result of zero or less, whether close, error or a shutdown by the destructor,
// as the end of the connection.
long Receive(ServerConnection& connection, char* buffer, std::size_t size)
{
    if (connection.ssl)
        return SSL_read(connection.ssl, buffer, static_cast<int>(size));
    return ::recv(connection.fd, buffer, size, 0);
}

} // namespace

HttpTestServer::HttpTestServer()
{
    Listen();
}

// Throws when the context cannot be made or the certificate chain or key cannot be loaded; after
// that it listens like the plain server.
HttpTestServer::HttpTestServer(const std::string& certificateFile, const std::string& keyFile)
{
    m_tls = std::make_unique<TlsContext>();
    m_tls->context = SSL_CTX_new(TLS_server_method());
    if (!m_tls->context
        || SSL_CTX_use_certificate_chain_file(m_tls->context, certificateFile.c_str()) != 1
        || SSL_CTX_use_PrivateKey_file(m_tls->context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("the test server cannot use " + certificateFile);
    Listen();
}

void HttpTestServer::Listen()
{
    // A client that hangs up must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    // The zeroed address asks for port 0 on the loopback, so the kernel picks a free port.
    // getsockname then reads that port back for Url.
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0
        || ::listen(m_listener, 128) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the test server cannot listen");
    m_port = ntohs(address.sin_port);
    // The thread starts only after m_port is set.
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

// Under the lock it sets m_stopping and shuts down every open socket and the listener, so blocked
// accept4, recv and send calls fail. The notify ends every Pause. The accept thread is joined
// first because it adds to m_threads until it sees m_stopping. The listener is closed last because
// that thread uses it.
HttpTestServer::~HttpTestServer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        for (const auto& connection : m_connections) {
            if (connection->open)
                ::shutdown(connection->fd, SHUT_RDWR);
        }
        ::shutdown(m_listener, SHUT_RDWR);
    }
    m_changed.notify_all();
    m_acceptThread.join();
    for (std::thread& thread : m_threads)
        thread.join();
    ::close(m_listener);
}

std::string HttpTestServer::Url(const std::string& target, const std::string& host) const
{
    return std::string(m_tls ? "https" : "http") + "://" + host + ":" + std::to_string(m_port)
        + target;
}

// Replaces any earlier route for the target with a fresh script whose sequence starts again at its
// first response. Answer holds a route through a shared_ptr, so a replaced route stays valid while
// in use.
void HttpTestServer::Route(const std::string& target, std::vector<HttpResponse> responses)
{
    auto route = std::make_shared<RouteScript>();
    route->responses = std::move(responses);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_routes[target] = route;
}

void HttpTestServer::Route(const std::string& target, HttpResponse response)
{
    Route(target, std::vector<HttpResponse> {std::move(response)});
}

void HttpTestServer::Route(const std::string& target, HttpHandler handler)
{
    auto route = std::make_shared<RouteScript>();
    route->handler = std::move(handler);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_routes[target] = route;
}

std::vector<RecordedRequest> HttpTestServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

bool HttpTestServer::WaitFor(
    const std::function<bool(const std::vector<RecordedRequest>&)>& condition,
    std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition is checked under the lock against the records, again on each notify. False
    // means it still failed when the timeout ran out.
    return m_changed.wait_for(lock, timeout, [&] { return condition(m_requests); });
}

bool HttpTestServer::WaitForConnections(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Counts every connection accepted so far, closed ones too; the code here only ever adds to
    // m_connections.
    return m_changed.wait_for(lock, timeout, [&] { return m_connections.size() >= count; });
}

bool HttpTestServer::WaitForOpenConnections(
    std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Compares for equality, so a count of 0 waits until every connection has closed.
    return m_changed.wait_for(lock, timeout, [&] {
        return static_cast<std::size_t>(std::count_if(m_connections.begin(), m_connections.end(),
                   [](const auto& connection) { return connection->open; }))
            == count;
    });
}

void HttpTestServer::SetNewConnectionDelay(std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Serve reads this once when a connection's thread starts, so only connections started after
    // the call are held back.
    m_newConnectionDelay = delay;
}

bool HttpTestServer::Pause(std::chrono::milliseconds duration)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // True when the full duration passed. False as soon as the server is stopping, even for a zero
    // duration.
    return !m_changed.wait_for(lock, duration, [this] { return m_stopping; });
}

void HttpTestServer::UpdateRecord(
    std::size_t index, std::size_t bodyBytesSent, bool answered, bool finished)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The index stays valid because m_requests only grows.
        m_requests[index].bodyBytesSent = bodyBytesSent;
        m_requests[index].answered = answered;
        m_requests[index].finished = finished;
    }
    m_changed.notify_all();
}

void HttpTestServer::AcceptLoop()
{
    int nextId = 1;
    for (;;) {
        // After the destructor shuts the listener down, accept4 fails. The stop check under the
        // lock also closes a socket accepted just as stopping began, instead of serving it.
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        if (fd < 0)
            continue;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
        // The head and the body of an answer go in separate writes: held back
        // until the client acknowledges the head (which it delays), the body
        // would come some 40 ms late, as no real server lets it.
        const int noDelay = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        auto connection = std::make_shared<ServerConnection>();
        connection->fd = fd;
        // Ids start at 1 in accept order; each request records its id, so tests can tell which
        // connection carried it.
        connection->id = nextId++;
        m_connections.push_back(connection);
        // The thread is added under the lock the destructor takes, so every Serve thread started
        // is one the destructor joins.
        m_threads.emplace_back([this, connection] { Serve(connection); });
        m_changed.notify_all();
    }
}

HttpResponse HttpTestServer::Answer(const RecordedRequest& request)
{
    std::shared_ptr<RouteScript> route;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_routes.find(request.target);
        if (it != m_routes.end())
            route = it->second;
        if (route && !route->handler) {
            // Scripted responses go out in order and the last one repeats: with three responses,
            // the fourth and later requests get the third.
            const std::size_t index = std::min(route->next, route->responses.size() - 1);
            ++route->next;
            return route->responses[index];
        }
    }
    // The handler runs outside the lock, so it may call methods such as Requests that take the
    // lock.
    if (route)
        return route->handler(request);
    return HttpResponse::Text(404, "not found");
}

void HttpTestServer::Serve(std::shared_ptr<ServerConnection> connection)
{
    std::chrono::milliseconds handshake;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        handshake = m_newConnectionDelay;
    }
    // A zero delay skips Pause. If the server stops during the delay, the connection is served no
    // requests.
    bool handshaken = handshake.count() == 0 || Pause(handshake);
    if (m_tls) {
        connection->ssl = SSL_new(m_tls->context);
        SSL_set_fd(connection->ssl, connection->fd);
        // A client that refuses the certificate ends the handshake here.
        handshaken = handshaken && SSL_accept(connection->ssl) == 1;
    }
    std::string pending;
    char buffer[16384];
    bool keepAlive = handshaken;
    while (keepAlive) {
        std::size_t headEnd;
        while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
            const long received = Receive(*connection, buffer, sizeof buffer);
            // The head is read until its blank line. A closed or failed read, or a head past the
            // limit, ends the connection.
            if (received <= 0 || pending.size() > kLongestRequestHead) {
                keepAlive = false;
                break;
            }
            pending.append(buffer, static_cast<std::size_t>(received));
        }
        if (!keepAlive)
            break;

        RecordedRequest request;
        request.connection = connection->id;
        request.received = std::chrono::steady_clock::now();
        const std::string head = pending.substr(0, headEnd);
        // Removes the head and its blank line; bytes after them stay pending for the body or the
        // next request.
        pending.erase(0, headEnd + 4);
        std::size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        // The request line is split at its first and last space: "GET /a b HTTP/1.1" gives method
        // GET, target "/a b" and version HTTP/1.1.
        const std::size_t firstBlank = requestLine.find(' ');
        const std::size_t lastBlank = requestLine.rfind(' ');
        request.method = requestLine.substr(0, firstBlank);
        request.target = requestLine.substr(firstBlank + 1, lastBlank - firstBlank - 1);
        request.version = requestLine.substr(lastBlank + 1);
        while (lineEnd != std::string::npos) {
            const std::size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line = head.substr(
                start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const std::size_t colon = line.find(':');
            // Header names are kept as sent and values are trimmed; lines without a colon are
            // skipped.
            if (colon != std::string::npos)
                request.headers.push_back({line.substr(0, colon), Trim(line.substr(colon + 1))});
        }
        // A missing or non-numeric Content-Length parses as 0, so the request has no body.
        const std::size_t bodyLength = std::min<std::size_t>(
            std::strtoull(request.Header("Content-Length").c_str(), nullptr, 10),
            kLongestRequestBody);
        while (pending.size() < bodyLength) {
            const long received = Receive(*connection, buffer, sizeof buffer);
            // If the client closes early, the recorded body is shorter than declared.
            if (received <= 0)
                break;
            pending.append(buffer, static_cast<std::size_t>(received));
        }
        request.body = pending.substr(0, bodyLength);
        pending.erase(0, bodyLength);

        std::size_t index;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            index = m_requests.size();
            // The request is recorded before it is answered, so waiters see it even when the
            // response is delayed or silent. The index lets UpdateRecord report progress.
            m_requests.push_back(request);
        }
        m_changed.notify_all();

        const HttpResponse response = Answer(request);
        // A silent response, or a stop during the delay, keeps the connection open without
        // answering until the server stops, since Pause returns early then.
        if (response.silent || !Pause(response.delay)) {
            Pause(std::chrono::hours(1));
            break;
        }
        if (response.endless == HttpResponse::Endless::Interim) {
            // The endless text goes out with no status line of its own; the record ends finished
            // but not answered.
            SendEndlessly(*connection, response.endlessText);
            UpdateRecord(index, 0, false, true);
            break;
        }
        // HEAD requests and 1xx, 204 and 304 responses send no body bytes, and no final chunk.
        const bool noBody = request.method == "HEAD" || response.status == 204
            || response.status == 304 || response.status < 200;
        const bool chunked = response.framing == HttpResponse::Framing::Chunked
            || response.endless == HttpResponse::Endless::Trailers;
        std::string out = "HTTP/1.1 " + std::to_string(response.status) + " "
            + ReasonPhrase(response.status) + "\r\n";
        bool hasLength = false;
        for (const HttpHeader& header : response.headers) {
            out += header.name + ": " + header.value + "\r\n";
            hasLength = hasLength || AsciiEqualNoCase(header.name, "Content-Length");
        }
        // Chunked framing announces Transfer-Encoding unless there is no body. Close framing ends
        // the body by closing the connection. Otherwise Content-Length is added unless a header
        // gives it or the status is 204 or 304; for HEAD it states the body size even though
        // nothing follows.
        if (chunked) {
            if (!noBody)
                out += "Transfer-Encoding: chunked\r\n";
        } else if (response.framing == HttpResponse::Framing::Close) {
            out += "Connection: close\r\n";
        } else if (!hasLength && response.status != 204 && response.status != 304) {
            out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        }
        // Sends the status line and headers without the closing blank line, then endless text, so
        // the client sees a head that never ends.
        if (response.endless == HttpResponse::Endless::Headers) {
            if (SendAll(*connection, out.data(), out.size()))
                SendEndlessly(*connection, response.endlessText);
            UpdateRecord(index, 0, false, true);
            break;
        }
        out += "\r\n";
        if (!SendAll(*connection, out.data(), out.size())) {
            UpdateRecord(index, 0, false, true);
            break;
        }

        bool sentAll = true;
        std::size_t sent = 0;
        const std::size_t body = noBody ? 0 : response.body.size();
        while (sent < body) {
            if (sent >= response.silentAfterBodyBytes) {
                Pause(std::chrono::hours(1));
                sentAll = false;
                break;
            }
            // Without a trickle the body goes in pieces too, so the record
            // shows how far it got when a client stops reading.
            std::size_t piece = response.trickleBytes ? response.trickleBytes : kUntrickledPiece;
            // Pieces are cut so as never to pass silentAfterBodyBytes. A 150000-byte body with no
            // trickle goes as 65536, 65536 and 18928. With silentAfterBodyBytes 100 it sends one
            // 100-byte piece, then falls silent.
            piece = std::min({piece, body - sent, response.silentAfterBodyBytes - sent});
            // Each trickled piece waits out the interval first; a stop during the wait ends the
            // body.
            if (response.trickleBytes && !Pause(response.trickleInterval)) {
                sentAll = false;
                break;
            }
            std::string data = response.body.substr(sent, piece);
            if (chunked) {
                char size[32];
                // Each piece becomes its own chunk with a hex size line: a 65536-byte piece starts
                // "10000\r\n".
                std::snprintf(size, sizeof size, "%zx\r\n", piece);
                data = size + data + "\r\n";
            }
            if (!SendAll(*connection, data.data(), data.size())) {
                sentAll = false;
                break;
            }
            sent += piece;
            // Updated after each piece, so bodyBytesSent shows how far the body got when a client
            // stops reading.
            UpdateRecord(index, sent, false, false);
        }
        if (sentAll && !noBody && response.endless == HttpResponse::Endless::Trailers) {
            // "0\r\n" is the last chunk; the endless text that follows forms a trailer section
            // that never ends.
            if (SendAll(*connection, "0\r\n", 3))
                SendEndlessly(*connection, response.endlessText);
            UpdateRecord(index, sent, false, true);
            break;
        }
        if (sentAll && !noBody && chunked)
            sentAll = SendAll(*connection, "0\r\n\r\n", 5);
        UpdateRecord(index, sent, sentAll, true);
        // The next request is read only when everything went out, the framing is not Close and the
        // client did not send Connection: close.
        keepAlive = sentAll && response.framing != HttpResponse::Framing::Close
            && !AsciiEqualNoCase(request.Header("Connection"), "close");
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cleared under the lock before close, so the destructor never shuts down a descriptor
        // this thread has closed. The notify wakes WaitForOpenConnections.
        connection->open = false;
    }
    m_changed.notify_all();
    if (connection->ssl) {
        // Sends a TLS close only after a handshake that succeeded.
        if (keepAlive || handshaken)
            SSL_shutdown(connection->ssl);
        SSL_free(connection->ssl);
    }
    ::close(connection->fd);
}

HttpHandler RequireBasicAuth(std::string user, std::string password, HttpResponse granted)
{
    // Precomputes the exact header expected: user "u" and password "p" give "Basic dTpw". The
    // comparison is exact, so any other spelling gets the challenge again.
    const std::string expected = "Basic " + Base64(user + ":" + password);
    return [expected, granted](const RecordedRequest& request) {
        if (request.Header("Authorization") == expected)
            return granted;
        return Challenge("Basic realm=\"quibel-test\"");
    };
}

HttpHandler RequireDigestAuth(std::string user, std::string password, HttpResponse granted)
{
    std::random_device random;
    char nonce[33];
    // Builds 32 hex digits from four random values. Each handler keeps its one nonce for every
    // request.
    std::snprintf(nonce, sizeof nonce, "%08x%08x%08x%08x", random(), random(), random(), random());
    const std::string realm = "quibel-test";
    const std::string challenge
        = "Digest realm=\"" + realm + "\", qop=\"auth\", nonce=\"" + nonce + "\", algorithm=MD5";
    const std::string ha1 = Md5Hex(user + ":" + realm + ":" + password);
    return [=](const RecordedRequest& request) {
        const std::string authorization = request.Header("Authorization");
        if (authorization.compare(0, 7, "Digest ") != 0)
            return Challenge(challenge);
        auto p = DigestParameters(authorization.substr(7));
        const std::string ha2 = Md5Hex(request.method + ":" + p["uri"]);
        const std::string expected
            = Md5Hex(ha1 + ":" + p["nonce"] + ":" + p["nc"] + ":" + p["cnonce"] + ":auth:" + ha2);
        if (p["username"] != user || p["realm"] != realm || p["nonce"] != nonce
            || p["uri"] != request.target || p["qop"] != "auth" || p["response"] != expected)
            return Challenge(challenge);
        return granted;
    };
}

HttpHandler ServeWithLastModified(std::int64_t lastModified, HttpResponse page)
{
    page.headers.push_back({"Last-Modified", HttpDate(lastModified)});
    return [lastModified, page](const RecordedRequest& request) {
        // A missing or unreadable If-Modified-Since gives -1, so the full page goes out for any
        // lastModified of zero or more. A date at or after lastModified gets 304 with no body.
        const std::int64_t since = ParseHttpDate(request.Header("If-Modified-Since"));
        if (since >= lastModified) {
            HttpResponse notModified;
            notModified.status = 304;
            notModified.headers.push_back({"Last-Modified", HttpDate(lastModified)});
            return notModified;
        }
        return page;
    };
}

std::string HttpDate(std::int64_t time)
{
    std::tm fields;
    char text[64] = {};
    // Gives an empty string when GmTime64 fails.
    if (GmTime64(time, &fields))
        StrFTimeC(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &fields);
    return text;
}

} // namespace testnet
