/*
 * Wraps the WinInet calls the checker uses to check HTTP and FTP links. An HTTP check goes Open,
 * ConnectHttp, OpenRequest, SendRequest, then Execute, which queries the headers and, for GET,
 * reads the body in chunks through ReadLoop while a CTracePolicy decides whether to go on;
 * CloseAll releases the handles afterwards. ReadLoop stores a failed read's error in m_readError,
 * and Execute reads it back to build the message. An FTP check connects with the credentials and
 * asks the server's listing for the single entry. SendRequest reports failure by throwing an
 * internet exception.
 */
#include "checker/WinInetProxy.h"

#include "checker/CheckProtocol.h"
#include "foundation/DateTimeParser.h"
#include "foundation/ProcessUtils.h"
#include "platform/errors/WinError.h"
#include "platform/inet/InternetException.h"
#include "platform/inet/WinInet.h"
#include "platform/time/WinTime.h"

#include <cstdint>
#include <ctime>

namespace {

// The result keeps times in 32 bits; a time it cannot hold is unknown.
std::int32_t ResultTime(std::int64_t time)
{
    // 0 stands for unknown. For example, 2^31 seconds (early 2038) does not fit in 32 bits and
    // gives 0, as do 0 and any negative time.
    return time > 0 && time <= 0x7FFFFFFF ? static_cast<std::int32_t>(time) : 0;
}

// A listing's time (UTC) taken through the local calendar, the way the
// system converts file times: the fields of the local time are read back
// with daylight saving decided by the system. 0 when that fails.
std::int32_t ListingTime(const FILETIME& lastWrite)
{
    FILETIME local;
    SYSTEMTIME fields;
    // A year before 1900 is refused because tm_year would be negative.
    if (!FileTimeToLocalFileTime(&lastWrite, &local) || !FileTimeToSystemTime(&local, &fields)
        || fields.wYear < 1900)
        return 0;
    std::tm calendar = {};
    calendar.tm_year = fields.wYear - 1900;
    calendar.tm_mon = fields.wMonth - 1;
    calendar.tm_mday = fields.wDay;
    calendar.tm_hour = fields.wHour;
    calendar.tm_min = fields.wMinute;
    calendar.tm_sec = fields.wSecond;
    // A value of -1 lets MkTime64 decide for itself whether daylight saving applies on that date.
    calendar.tm_isdst = -1;
    return ResultTime(MkTime64(&calendar));
}

// Owns one find handle and closes it when it goes out of scope, so every early return in FtpStat
// releases it. Copying is deleted so that only one owner closes the handle.
class CFindHandle
{
public:
    explicit CFindHandle(HINTERNET handle)
        : m_handle(handle)
    {
    }
    ~CFindHandle()
    {
        if (m_handle)
            InternetCloseHandle(m_handle);
    }
    CFindHandle(const CFindHandle&) = delete;
    CFindHandle& operator=(const CFindHandle&) = delete;
    explicit operator bool() const { return m_handle != nullptr; }

private:
    HINTERNET m_handle;
};

const char* VerbOf(std::int32_t method)
{
    switch (method) {
    case REQUEST_HEAD:
        return "HEAD";
    case REQUEST_GET:
        return "GET";
    case REQUEST_POST:
        return "POST";
    default:
        return "";
    }
}

// The HTTP status a proxy sends when it wants the client to authenticate to the proxy itself.
constexpr std::int32_t kProxyAuthenticationRequired = 407;

CString ErrorMessage(DWORD error)
{
    return GetExceptionMessage(CInternetException(error));
}

void SetTextOption(HINTERNET handle, DWORD option, const CString& text)
{
    // The length passed includes the terminating NUL.
    InternetSetOptionA(handle, option, const_cast<char*>(text.Str().c_str()),
        static_cast<DWORD>(text.Str().size() + 1));
}

} // namespace

// The policy's body limit is the proxy's own kMaxBodySize, so ReadLoop stops once the body reaches
// that size.
std::size_t CTracePolicy::GetBodyLimit()
{
    return CWinInetProxy::kMaxBodySize;
}

// Returns null when the session cannot be opened; otherwise the caller owns the session and closes
// it through CloseAll. With a proxy, the "<local>" bypass entry sends names without a dot directly
// to the server instead of through the proxy.
HINTERNET CWinInetProxy::Open(int timeout, int transferTimeLimit, const CString& userAgent,
    BOOL useProxy, const CString& proxyAddress, int proxyPort)
{
    // Every fetch goes to the server rather than the cache, and nothing fetched is written to the
    // cache.
    constexpr DWORD kFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
    HINTERNET session;
    if (useProxy) {
        CString proxy;
        proxy.Format("%s:%d", proxyAddress.GetString(), proxyPort);
        session = InternetOpenA(userAgent, INTERNET_OPEN_TYPE_PROXY, proxy, "<local>", kFlags);
    } else {
        session = InternetOpenA(userAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, kFlags);
    }
    if (!session)
        return nullptr;
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT,
             INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT,
             INTERNET_OPTION_DATA_RECEIVE_TIMEOUT}) {
        // The same timeout applies to connecting, sending and receiving alike.
        DWORD value = static_cast<DWORD>(timeout);
        InternetSetOptionA(session, option, &value, sizeof value);
    }
    LimitTransferTime(session, transferTimeLimit);
    return session;
}

void CWinInetProxy::LimitTransferTime(HINTERNET handle, int milliseconds)
{
    // A negative value wraps to a very large DWORD, so -1 becomes 4294967295.
    DWORD limit = static_cast<DWORD>(milliseconds);
    InternetSetOptionA(handle, INTERNET_OPTION_TRANSFER_TIME_LIMIT, &limit, sizeof limit);
}

void CWinInetProxy::CloseAll(std::initializer_list<HINTERNET> handles)
{
    // Null handles are skipped, so the handles of steps that failed or never ran can be passed as
    // they are.
    for (HINTERNET handle : handles) {
        if (handle)
            InternetCloseHandle(handle);
    }
}

HINTERNET CWinInetProxy::ConnectHttp(HINTERNET session, const CCheckRequest& request)
{
    // No credentials are given here; SendRequest sets them on each request.
    return InternetConnectA(session, request.hostName, request.port, nullptr, nullptr,
        INTERNET_SERVICE_HTTP,
        request.schemeNumber == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0, 0);
}

HINTERNET CWinInetProxy::OpenRequest(
    HINTERNET connection, const CCheckRequest& request, std::int32_t method)
{
    // Redirects are not followed: the answer's status and Location header are reported to the
    // caller instead.
    DWORD flags
        = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTO_REDIRECT;
    if (request.schemeNumber == INTERNET_SCHEME_HTTPS)
        flags |= INTERNET_FLAG_SECURE | INTERNET_FLAG_IGNORE_CERT_DATE_INVALID
            | INTERNET_FLAG_IGNORE_CERT_CN_INVALID;
    LPCSTR acceptTypes[] = {"*/*", nullptr};
    return HttpOpenRequestA(connection, VerbOf(method), request.GetObjectPath(), nullptr, nullptr,
        acceptTypes, flags, 0);
}

BOOL CWinInetProxy::SendRequest(HINTERNET request, BOOL sendCredentials, const CString& user,
    const CString& password, const CString& extraHeaders, const CString& optionalData)
{
    // The credentials are set as request options before sending, and only when the caller asks for
    // them.
    if (sendCredentials) {
        SetTextOption(request, INTERNET_OPTION_USERNAME, user);
        SetTextOption(request, INTERNET_OPTION_PASSWORD, password);
    }
    const std::string& data = optionalData.Str();
    if (!HttpSendRequestA(request, extraHeaders, static_cast<DWORD>(extraHeaders.Str().size()),
            data.empty() ? nullptr : const_cast<char*>(data.data()),
            static_cast<DWORD>(data.size())))
        AfxThrowInternetException(0);
    return TRUE;
}

BOOL CWinInetProxy::QueryHeaders(HINTERNET request, CHTTPHeader& header)
{
    CString text;
    // Each field is set only when its query succeeds, so the caller's defaults stay otherwise;
    // Execute relies on this to keep its contentLength of -1 when the answer has no length.
    if (QueryInfo(request, HTTP_QUERY_RAW_HEADERS_CRLF, text, nullptr))
        header.rawHeaders = text;
    DWORD status = 0;
    DWORD length = sizeof status;
    if (HttpQueryInfoA(
            request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr))
        header.statusCode = static_cast<std::int32_t>(status);
    // A 32-bit query fails on lengths of 4 GiB and more.
    std::uint64_t contentLength = 0;
    length = sizeof contentLength;
    if (HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER64,
            &contentLength, &length, nullptr))
        header.contentLength = static_cast<std::int64_t>(
            contentLength > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : contentLength);
    if (QueryInfo(request, HTTP_QUERY_LOCATION, text, nullptr))
        header.location = text;
    std::int64_t lastModified = 0;
    if (QueryInfo(request, HTTP_QUERY_LAST_MODIFIED, text, nullptr)
        && ParseTimeText(text, lastModified))
        header.lastModified = ResultTime(lastModified);
    return TRUE;
}

BOOL CWinInetProxy::ReadChunk(HINTERNET request, std::vector<BYTE>& buffer)
{
    // The buffer grows to a whole chunk for the read and is then trimmed to the bytes actually
    // read. A successful read of 0 bytes marks the end of the body; a failed read leaves the
    // buffer empty.
    buffer.resize(kChunkSize);
    DWORD read = 0;
    if (!InternetReadFile(request, buffer.data(), kChunkSize, &read)) {
        buffer.clear();
        return FALSE;
    }
    buffer.resize(read);
    return TRUE;
}

BOOL CWinInetProxy::ReadLoop(HINTERNET request, const CCheckRequest& checkRequest,
    std::vector<BYTE>& body, CTracePolicy& policy)
{
    body.clear();
    // The error is reset on every call, so Execute sees only this read's error. When the policy
    // stops the read, the error stays 0 and no message is shown.
    m_readError = 0;
    std::vector<BYTE> chunk;
    for (;;) {
        if (!ReadChunk(request, chunk)) {
            m_readError = GetLastError();
            return FALSE;
        }
        body.insert(body.end(), chunk.begin(), chunk.end());
        switch (policy.OnData(checkRequest, body)) {
        case CTracePolicy::DATA_ENOUGH:
            return TRUE;
        case CTracePolicy::DATA_STOP:
            return FALSE;
        default:
            break;
        }
        // The limit is checked after a whole chunk is appended, so the body can exceed the limit
        // by up to one chunk.
        if (chunk.empty() || body.size() >= policy.GetBodyLimit())
            return TRUE;
    }
}

BOOL CWinInetProxy::Execute(HINTERNET request, const CCheckRequest& checkRequest,
    std::int32_t method, CCheckResult& result, CTracePolicy& policy)
{
    // The policy is checked before and after the header query, so a stopped check ends without
    // touching the result.
    if (!policy.IsActive())
        return FALSE;
    CHTTPHeader header;
    header.contentLength = -1;
    QueryHeaders(request, header);
    if (!policy.IsActive())
        return FALSE;
    std::vector<BYTE> body;
    // Only GET reads a body. For HEAD and POST the body stays empty, so a missing Content-Length
    // becomes 0.
    if (method == REQUEST_GET && !ReadLoop(request, checkRequest, body, policy)) {
        // A body cut off (by the transfer time limit, a silent or a broken
        // connection) is no answer, but the user is told why; a stopped
        // check says nothing.
        if (m_readError != 0 && policy.IsActive())
            result.message = ErrorMessage(m_readError);
        return FALSE;
    }
    // A success status or 304 counts as OK and a request-timeout status as a timeout; every other
    // status is an unknown error. The call still returns TRUE in all these cases, since the server
    // did answer.
    std::int32_t code = RESULT_ERRORUNKNOWN;
    if (IsSuccessStatus(header.statusCode) || IsNotModifiedStatus(header.statusCode))
        code = RESULT_OK;
    else if (IsRequestTimeoutStatus(header.statusCode))
        code = RESULT_ERRORTIMEOUT;
    // The proxy's own answer, which says nothing of the page: the user is
    // told what it wants, as when it refuses a tunnel to an HTTPS server.
    if (header.statusCode == kProxyAuthenticationRequired)
        result.message = ErrorMessage(ERROR_INTERNET_PROXY_LOGIN_REQUIRED);
    if (header.contentLength < 0)
        header.contentLength = static_cast<std::int64_t>(body.size());
    result.headers = header.rawHeaders;
    result.resultCode = code;
    result.httpStatus = header.statusCode;
    result.time = header.lastModified;
    result.size = ResultSize(header.contentLength);
    result.location = header.location;
    result.body = std::move(body);
    return TRUE;
}

BOOL CWinInetProxy::QueryInfo(HINTERNET request, DWORD infoLevel, CString& text, LPDWORD index)
{
    text.Empty();
    DWORD length = 0;
    // The first call, made with no buffer, only learns the needed length. An unexpected success or
    // any other error means there is no value. The text was emptied first, so it is empty on
    // failure.
    if (HttpQueryInfoA(request, infoLevel, nullptr, &length, index)
        || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return FALSE;
    std::string buffer(length, '\0');
    if (!HttpQueryInfoA(request, infoLevel, buffer.data(), &length, index))
        return FALSE;
    // On success the length no longer counts the terminating NUL, so the resize trims it off.
    buffer.resize(length);
    text = CString(std::move(buffer));
    return TRUE;
}

HINTERNET CWinInetProxy::ConnectFtp(
    HINTERNET session, const CCheckRequest& request, const CString& user, const CString& password)
{
    // For FTP the credentials are given when connecting, not per request.
    return InternetConnectA(
        session, request.hostName, request.port, user, password, INTERNET_SERVICE_FTP, 0, 0);
}

BOOL CWinInetProxy::FtpStat(
    HINTERNET connection, const CCheckRequest& request, CCheckResult& result)
{
    // The result starts as an unknown error, so every early return reports that code.
    result.resultCode = RESULT_ERRORUNKNOWN;
    WIN32_FIND_DATAA entry = {};
    const CFindHandle find(FtpFindFirstFileA(
        connection, request.GetObjectPath(), &entry, INTERNET_FLAG_NO_CACHE_WRITE, 0));
    if (!find) {
        // The listing ended without the entry, or the server had no such
        // folder: nothing is there. Anything else cut the listing short.
        const DWORD error = GetLastError();
        if (error != ERROR_NO_MORE_FILES && error != ERROR_INTERNET_EXTENDED_ERROR)
            result.message = ErrorMessage(error);
        return FALSE;
    }
    result.resultCode = RESULT_OK;
    result.httpStatus = 200;
    result.time = ListingTime(entry.ftLastWriteTime);
    // The high and low halves are joined into one size: for example, high 1 and low 0 gives
    // 4294967296 bytes.
    result.size = ResultSize(static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow));
    return TRUE;
}
