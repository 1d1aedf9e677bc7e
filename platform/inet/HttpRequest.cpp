// HTTP connections and requests. A request owns one libcurl transfer; the
// calls drive it only as far as they need: sending until the final response's
// headers are in, reading until the caller's buffer is full.
#include "platform/errors/WinError.h"
#include "platform/inet/CurlTransfer.h"
#include "platform/inet/HttpResponseHeaders.h"
#include "platform/inet/InternetSession.h"
#include "platform/text/Ascii.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <cstring>
#include <memory>
#include <new>

namespace quibel_inet {

namespace {

// How much of a body waits for the reader before the transfer pauses.
constexpr std::size_t kBodyBufferLimit = 64 * 1024;

// The most that the header blocks of one transfer may take in all: interim
// answers, the final headers and the trailers after a chunked body. libcurl
// keeps every header line until the transfer ends, counts no trailer, and
// ends an answer past 300 KiB of the others as if the connection broke; this
// bound is met first and says why. One line may take libcurl's 100 KiB.
constexpr std::size_t kHeaderBytesLimit = 256 * 1024;

struct SlistDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CHeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

bool Append(CHeaderList& list, const std::string& line)
{
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown)
        return false;
    list.release();
    list.reset(grown);
    return true;
}

// The request target as it goes on the request line: bytes that could end
// or split it, and those outside ASCII, %-escaped.
std::string EncodeRequestTarget(const char* objectName)
{
    std::string target;
    if (!objectName || objectName[0] != '/')
        target = "/";
    for (const char* p = objectName; p && *p; ++p) {
        const unsigned char b = static_cast<unsigned char>(*p);
        if (b <= 0x20 || b >= 0x7F || b == '#')
            AppendHexEscape(target, b);
        else
            target += static_cast<char>(b);
    }
    return target;
}

// A single header value: a line break would start another header.
std::string FirstLine(const char* text)
{
    return std::string(text, std::strcspn(text, "\r\n"));
}

// Forgives only an expired or not yet valid certificate; every other fault
// of the chain still fails the handshake.
int VerifyForgivingDate(int ok, X509_STORE_CTX* context)
{
    if (!ok) {
        const int error = X509_STORE_CTX_get_error(context);
        if (error == X509_V_ERR_CERT_HAS_EXPIRED || error == X509_V_ERR_CERT_NOT_YET_VALID) {
            X509_STORE_CTX_set_error(context, X509_V_OK);
            return 1;
        }
    }
    return ok;
}

CURLcode ForgiveCertificateDate(CURL*, void* sslContext, void*)
{
    SSL_CTX_set_verify(static_cast<SSL_CTX*>(sslContext), SSL_VERIFY_PEER, VerifyForgivingDate);
    return CURLE_OK;
}

class CHttpConnectionObject : public CInternetObject
{
public:
    CHttpConnectionObject(std::shared_ptr<CSessionObject> session, InternetSettings settings,
        std::string host, INTERNET_PORT port, bool secure)
        : CInternetObject(InternetKind::HttpConnection, std::move(settings))
        , m_session(std::move(session))
        , m_host(std::move(host))
        , m_port(port)
        , m_secure(secure)
    {
    }

    const std::shared_ptr<CSessionObject> m_session;
    const std::string m_host;
    const INTERNET_PORT m_port;
    const bool m_secure;
};

class CHttpRequestObject : public CInternetObject
{
public:
    CHttpRequestObject(std::shared_ptr<CHttpConnectionObject> connection, InternetSettings settings,
        std::string verb, std::string target, std::string extraHeaders, DWORD flags)
        : CInternetObject(InternetKind::HttpRequest, std::move(settings))
        , m_connection(std::move(connection))
        , m_verb(std::move(verb))
        , m_target(std::move(target))
        , m_openHeaders(std::move(extraHeaders))
        , m_flags(flags)
    {
    }

    BOOL Send(const char* headers, DWORD headersLength, const void* optional, DWORD optionalLength);
    BOOL Read(char* buffer, DWORD bytesToRead, LPDWORD bytesRead);
    BOOL Query(DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index) const;

protected:
    void WakeBlockedCall() override { m_transfer.Cancel(); }

private:
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    bool Configure(const char* headers, DWORD headersLength, const void* optional,
        DWORD optionalLength, DWORD& error);
    void TakeFinalHeaders();
    // Why the transfer failed: the network layer's error for its result, or
    // that the answer's headers grew too long.
    DWORD TransferError() const;
    std::size_t Buffered() const { return m_body.size() - m_bodyStart; }
    BOOL Fail(DWORD error)
    {
        SetLastError(error);
        return FALSE;
    }

    const std::shared_ptr<CHttpConnectionObject> m_connection;
    const std::string m_verb;
    const std::string m_target;
    // Accept and Referer lines from HttpOpenRequest.
    const std::string m_openHeaders;
    const DWORD m_flags;

    // Declared before the transfer, which uses it until it is destroyed.
    CHeaderList m_headerList;
    CCurlTransfer m_transfer;

    // The last send got its final answer.
    bool m_answered = false;
    bool m_hasCredentials = false;
    // Every header byte the transfer received so far, and whether they
    // passed kHeaderBytesLimit, which ended it.
    std::size_t m_headerBytes = 0;
    bool m_headersTooLong = false;
    // The header block being received, and the final one once it is known.
    CHttpResponseHeaders m_incoming;
    CHttpResponseHeaders m_headers;
    bool m_final = false;
    // The block just received asks for credentials that libcurl holds: it
    // is final only if no other answer follows.
    bool m_authPending = false;
    std::string m_body;
    std::size_t m_bodyStart = 0;
    bool m_paused = false;
    // An error met after part of a read was delivered, for the next read.
    DWORD m_pendingError = 0;
};

size_t CHttpRequestObject::OnHeader(char* data, size_t size, size_t count, void* self)
{
    auto* request = static_cast<CHttpRequestObject*>(self);
    const size_t length = size * count;
    request->m_transfer.NoteActivity();
    request->m_headerBytes += length;
    if (request->m_headerBytes > kHeaderBytesLimit) {
        request->m_headersTooLong = true;
        return 0; // libcurl ends the transfer
    }
    if (request->m_final)
        return length; // trailers of a chunked body
    std::string line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.compare(0, 5, "HTTP/") == 0) {
        request->m_incoming.Begin(line);
        request->m_authPending = false;
    } else if (line.empty()) {
        const int status = request->m_incoming.StatusCode();
        if (status >= 100 && status < 200)
            return length; // an interim answer; the real one follows
        if ((status == 401 || status == 407) && request->m_hasCredentials)
            request->m_authPending = true;
        else
            request->TakeFinalHeaders();
    } else if (!request->m_authPending) {
        request->m_incoming.AddLine(line);
    }
    return length;
}

size_t CHttpRequestObject::OnBody(char* data, size_t size, size_t count, void* self)
{
    auto* request = static_cast<CHttpRequestObject*>(self);
    const size_t length = size * count;
    request->m_transfer.NoteActivity();
    // libcurl drops the body of an answer it goes on from, so a body means
    // the answer is final.
    if (!request->m_final)
        request->TakeFinalHeaders();
    if (request->Buffered() >= kBodyBufferLimit) {
        request->m_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (request->m_bodyStart > 0 && request->m_bodyStart >= request->m_body.size() / 2) {
        request->m_body.erase(0, request->m_bodyStart);
        request->m_bodyStart = 0;
    }
    request->m_body.append(data, length);
    return length;
}

DWORD CHttpRequestObject::TransferError() const
{
    if (m_headersTooLong)
        return ERROR_HTTP_HEADER_TOO_LONG;
    // libcurl gives up a header line longer than it holds (100 KiB) as if
    // memory had run out, without a word. Which line it was is never seen,
    // so the user is told the answer's headers were too long, not which.
    if (m_transfer.Result() == CURLE_OUT_OF_MEMORY && !m_final)
        return ERROR_HTTP_HEADER_TOO_LONG;
    return m_transfer.ResultError();
}

void CHttpRequestObject::TakeFinalHeaders()
{
    m_headers = m_incoming;
    m_final = true;
    m_authPending = false;
}

bool CHttpRequestObject::Configure(const char* headers, DWORD headersLength, const void* optional,
    DWORD optionalLength, DWORD& error)
{
    const InternetSettings settings = Settings();
    const CHttpConnectionObject& connection = *m_connection;

    const bool secure = (m_flags & INTERNET_FLAG_SECURE) != 0;
    // A request that carries credentials is never forgiven a certificate.
    m_hasCredentials = !settings.userName.empty();
    const bool forgiveName
        = secure && (m_flags & INTERNET_FLAG_IGNORE_CERT_CN_INVALID) && !m_hasCredentials;
    const bool forgiveDate
        = secure && (m_flags & INTERNET_FLAG_IGNORE_CERT_DATE_INVALID) && !m_hasCredentials;

    // Keep-alive within the sending thread's connection cache; libcurl
    // matches a kept connection by scheme, host, port, proxy and TLS
    // settings, so another origin or another way through a proxy opens its
    // own. What a request forgives of a certificate chooses the share.
    const bool shared
        = m_transfer.ShareConnectionsOfThisThread((forgiveDate ? kForgivesDate : kForgivesNothing)
            | (forgiveName ? kForgivesName : kForgivesNothing));
    CURL* easy = m_transfer.Easy();
    std::string url;
    if (!CCurlTransfer::MakeUrl(
            secure ? "https" : "http", connection.m_host, connection.m_port, m_target, url)) {
        error = ERROR_INTERNET_INVALID_URL;
        return false;
    }
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // The target goes out as the caller made it: no "." or ".." removed.
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // An empty proxy and no-proxy list keep libcurl from reading the
    // environment's proxy variables.
    const std::string proxy = connection.m_session->ProxyFor(connection.m_host);
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (!connection.m_session->Agent().empty())
        curl_easy_setopt(easy, CURLOPT_USERAGENT, connection.m_session->Agent().c_str());

    if (m_verb == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (m_verb != "GET") {
        if (m_verb == "POST")
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
        else
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, m_verb.c_str());
        if (m_verb == "POST" || optionalLength > 0) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                static_cast<curl_off_t>(optional ? optionalLength : 0));
            curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, optional ? optional : "");
        }
    }

    // The caller's header text is split into lines at every CR and LF, so no
    // line break reaches the request inside a header.
    std::string lines = m_openHeaders;
    if (headers) {
        lines += "\r\n";
        lines += headersLength == static_cast<DWORD>(-1)
            ? std::string(headers)
            : std::string(headers, strnlen(headers, headersLength));
    }
    CHeaderList list;
    std::size_t start = 0;
    while (start <= lines.size()) {
        std::size_t end = lines.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = lines.size();
        std::string line = lines.substr(start, end - start);
        if (line.find(':') != std::string::npos && !Append(list, line)) {
            error = ERROR_NOT_ENOUGH_MEMORY;
            return false;
        }
        start = end + 1;
    }
    // A body goes out at once, never after "Expect: 100-continue".
    if (!Append(list, "Expect:")) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    m_headerList = std::move(list);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_headerList.get());

    // Credentials wait for the server's challenge: with more than one method
    // allowed, libcurl first asks without them.
    if (m_hasCredentials) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, settings.userName.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, settings.password.c_str());
        curl_easy_setopt(
            easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
    }

    if (secure) {
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, forgiveName ? 0L : 2L);
        if (forgiveDate)
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &ForgiveCertificateDate);
        if ((forgiveName || forgiveDate) && !shared) {
            // The transfer's own cache would keep the connection for the
            // request sent again, which may forgive less: it ends with the
            // request, and its session is neither resumed nor kept.
            curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
            curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
            curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
        }
        const std::string trusted = TrustedCertificatesFile();
        if (!trusted.empty()) {
            curl_easy_setopt(easy, CURLOPT_CAINFO, trusted.c_str());
            curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
        }
    }

    const DWORD connectTimeout
        = settings.connectTimeout == 0xFFFFFFFF ? 0 : settings.connectTimeout;
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout));
    m_transfer.LimitTime(settings.transferTimeLimit);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CHttpRequestObject::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CHttpRequestObject::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    return true;
}

BOOL CHttpRequestObject::Send(
    const char* headers, DWORD headersLength, const void* optional, DWORD optionalLength)
{
    m_transfer.Reset();
    m_answered = false;
    m_headerBytes = 0;
    m_headersTooLong = false;
    m_incoming = CHttpResponseHeaders();
    m_headers = CHttpResponseHeaders();
    m_final = false;
    m_authPending = false;
    m_body.clear();
    m_bodyStart = 0;
    m_paused = false;
    m_pendingError = 0;

    DWORD error = 0;
    if (!Configure(headers, headersLength, optional, optionalLength, error))
        return Fail(error);
    m_transfer.Start();
    error = m_transfer.Drive([this] { return m_final; }, Settings().receiveTimeout);
    if (error)
        return Fail(error);
    if (!m_final && m_transfer.Result() != CURLE_OK)
        return Fail(TransferError());
    if (!m_final && m_authPending)
        TakeFinalHeaders();
    if (!m_final)
        return Fail(ERROR_HTTP_INVALID_SERVER_RESPONSE);
    m_answered = true;
    return TRUE;
}

BOOL CHttpRequestObject::Read(char* buffer, DWORD bytesToRead, LPDWORD bytesRead)
{
    *bytesRead = 0;
    if (!m_answered)
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    if (m_pendingError) {
        const DWORD error = m_pendingError;
        m_pendingError = 0;
        return Fail(error);
    }
    const DWORD timeout = Settings().receiveTimeout;
    DWORD copied = 0;
    while (copied < bytesToRead) {
        const std::size_t take = std::min<std::size_t>(Buffered(), bytesToRead - copied);
        std::memcpy(buffer + copied, m_body.data() + m_bodyStart, take);
        m_bodyStart += take;
        copied += static_cast<DWORD>(take);
        if (copied == bytesToRead || m_transfer.IsFinished())
            break;
        if (m_paused) {
            m_paused = false;
            m_transfer.Resume();
            continue;
        }
        const DWORD error
            = m_transfer.Drive([this] { return Buffered() > 0 || m_paused; }, timeout);
        if (error) {
            // A closed handle gives nothing more; after a time-out the caller
            // gets what came before it.
            if (copied == 0 || error == ERROR_INTERNET_OPERATION_CANCELLED)
                return Fail(error);
            m_pendingError = error;
            break;
        }
    }
    if (m_transfer.IsFinished() && Buffered() == 0 && m_transfer.Result() != CURLE_OK) {
        const DWORD error = TransferError();
        if (copied == 0)
            return Fail(error);
        m_pendingError = error;
    }
    *bytesRead = copied;
    return TRUE;
}

BOOL CHttpRequestObject::Query(
    DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index) const
{
    if (!m_answered) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return FALSE;
    }
    return m_headers.Query(infoLevel, buffer, bufferLength, index);
}

} // namespace

HINTERNET ConnectHttpServer(const std::shared_ptr<CSessionObject>& session, HINTERNET sessionHandle,
    const std::string& host, INTERNET_PORT port, const char* userName, const char* password,
    DWORD flags)
{
    InternetSettings settings = session->Settings();
    if (userName && *userName) {
        settings.userName = userName;
        settings.password = password ? password : "";
    }
    try {
        auto connection = std::make_shared<CHttpConnectionObject>(
            session, settings, host, port, (flags & INTERNET_FLAG_SECURE) != 0);
        HINTERNET handle = InsertInternetObject(std::move(connection), sessionHandle);
        if (!handle)
            SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
        return handle;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

namespace {

// Runs `call` on the request object of the handle, one call at a time.
template <class Call> BOOL OnRequest(HINTERNET handle, Call call)
{
    auto request = LookupInternet<CHttpRequestObject>(handle, {InternetKind::HttpRequest});
    if (!request)
        return FALSE;
    std::lock_guard<std::mutex> lock(request->CallMutex());
    return call(*request);
}

} // namespace

BOOL ReadHttpBody(HINTERNET request, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead)
{
    if (!bytesRead || (!buffer && bytesToRead > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *bytesRead = 0;
    return OnRequest(request, [&](CHttpRequestObject& object) {
        return object.Read(static_cast<char*>(buffer), bytesToRead, bytesRead);
    });
}

} // namespace quibel_inet

using namespace quibel_inet;

HINTERNET HttpOpenRequestA(HINTERNET connection, LPCSTR verb, LPCSTR objectName, LPCSTR /*version*/,
    LPCSTR referrer, LPCSTR* acceptTypes, DWORD flags, DWORD_PTR /*context*/)
{
    auto connectionObject
        = LookupInternet<CHttpConnectionObject>(connection, {InternetKind::HttpConnection});
    if (!connectionObject)
        return nullptr;
    std::string lines;
    if (acceptTypes && acceptTypes[0]) {
        lines += "Accept: ";
        for (LPCSTR* type = acceptTypes; *type; ++type) {
            if (type != acceptTypes)
                lines += ", ";
            lines += FirstLine(*type);
        }
    }
    if (referrer && *referrer)
        lines += "\r\nReferer: " + FirstLine(referrer);
    try {
        auto request
            = std::make_shared<CHttpRequestObject>(connectionObject, connectionObject->Settings(),
                verb && *verb ? verb : "GET", EncodeRequestTarget(objectName), lines,
                connectionObject->m_secure ? flags | INTERNET_FLAG_SECURE : flags);
        HINTERNET handle = InsertInternetObject(std::move(request), connection);
        if (!handle)
            SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
        return handle;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

BOOL HttpSendRequestA(
    HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID optional, DWORD optionalLength)
{
    return OnRequest(request, [&](CHttpRequestObject& object) {
        return object.Send(headers, headersLength, optional, optionalLength);
    });
}

BOOL HttpQueryInfoA(
    HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index)
{
    return OnRequest(request, [&](CHttpRequestObject& object) {
        return object.Query(infoLevel, buffer, bufferLength, index);
    });
}
