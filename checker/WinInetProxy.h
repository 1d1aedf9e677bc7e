// The one door of the network protocols to WinINet: every call they make goes
// through a CWinInetProxy, so the protocol logic never calls the platform
// itself. A failed send throws CInternetException with the thread's last
// error; the other operations tell failure by their result.
#pragma once

#include "foundation/UrlParts.h"
#include "model/CheckResult.h"
#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

// What the body reader asks the protocol after every chunk.
class CTracePolicy
{
public:
    enum DataAnswer
    {
        DATA_CONTINUE = 0,
        // Enough has been read: the body so far is the answer.
        DATA_ENOUGH = 1,
        // The request is to end without a result.
        DATA_STOP = 2,
    };

    virtual ~CTracePolicy() = default;
    virtual int OnData(const CCheckRequest& request, const std::vector<BYTE>& body) = 0;
    virtual BOOL IsActive() = 0;
    // Reading a body stops once it holds this many bytes (or a piece more);
    // CWinInetProxy::kMaxBodySize unless the reader says otherwise.
    virtual std::size_t GetBodyLimit();
};

// The parts of a response's headers that a check keeps.
class CHTTPHeader
{
public:
    virtual ~CHTTPHeader() = default;

    CString rawHeaders;
    std::int32_t statusCode = 0;
    // Seconds since 1970; 0 when the server gave no time this record can hold.
    std::int32_t lastModified = 0;
    // -1 when the server gave none. 64 bits wide, so that a length the
    // result cannot hold is still told apart from no length at all.
    std::int64_t contentLength = 0;
    CString location;
};

class CWinInetProxy
{
public:
    // A body is read in pieces of this size.
    static constexpr DWORD kChunkSize = 1024;
    // Reading stops here unless the reader sets its own limit: a check needs
    // the headers and the start of a page, and the whole body travels to the
    // user-interface thread in the result.
    static constexpr std::size_t kMaxBodySize = 16 * 1024 * 1024;

    virtual ~CWinInetProxy() = default;

    // A session with every time-out set to `timeout` milliseconds and each
    // transfer limited to `transferTimeLimit` milliseconds in all; with a
    // proxy, hosts without a dot go direct. Null on failure.
    virtual HINTERNET Open(int timeout, int transferTimeLimit, const CString& userAgent,
        BOOL useProxy, const CString& proxyAddress, int proxyPort);
    // The transfers of the handle, and of the handles made from it later,
    // are limited to `milliseconds` each.
    virtual void LimitTransferTime(HINTERNET handle, int milliseconds);
    // Closes the handles in the order given, skipping null ones.
    virtual void CloseAll(std::initializer_list<HINTERNET> handles);
    // Keeps the request's host and port (HTTPS for scheme number 4); no I/O.
    virtual HINTERNET ConnectHttp(HINTERNET session, const CCheckRequest& request);
    // A request of the verb of `method` for the request's object path, never
    // following redirects; HTTPS forgives an expired certificate or another
    // host name (the network layer withdraws that for requests with
    // credentials).
    virtual HINTERNET OpenRequest(
        HINTERNET connection, const CCheckRequest& request, std::int32_t method);
    // Sends the request, with the user and password set first when
    // `sendCredentials` says so. Throws on failure; TRUE otherwise.
    virtual BOOL SendRequest(HINTERNET request, BOOL sendCredentials, const CString& user,
        const CString& password, const CString& extraHeaders, const CString& optionalData);
    // Fills the fields of the header record that the response has.
    virtual BOOL QueryHeaders(HINTERNET request, CHTTPHeader& header);
    // Replaces `buffer` with the next piece of the body (empty at its end).
    virtual BOOL ReadChunk(HINTERNET request, std::vector<BYTE>& buffer);
    // Reads the body, asking `policy` after every piece, and stops at the
    // policy's body limit. FALSE when reading failed or the policy stopped it.
    virtual BOOL ReadLoop(HINTERNET request, const CCheckRequest& checkRequest,
        std::vector<BYTE>& body, CTracePolicy& policy);
    // Fills the result from the response (and its body for GET). FALSE when
    // the policy stopped or reading failed: the result is untouched but for
    // the message, which names the failure of a read that was not stopped.
    virtual BOOL Execute(HINTERNET request, const CCheckRequest& checkRequest, std::int32_t method,
        CCheckResult& result, CTracePolicy& policy);
    // A header query as text; FALSE with an empty text when it fails.
    virtual BOOL QueryInfo(HINTERNET request, DWORD infoLevel, CString& text, LPDWORD index);
    // Connects and logs in (an empty user logs in anonymously).
    virtual HINTERNET ConnectFtp(HINTERNET session, const CCheckRequest& request,
        const CString& user, const CString& password);
    // Looks the request's object path up in its folder's listing: RESULT_OK
    // with status 200, the entry's time and size when found; otherwise the
    // code RESULT_ERRORUNKNOWN and FALSE, with the message of a listing that
    // failed (none when it simply holds no such entry).
    virtual BOOL FtpStat(HINTERNET connection, const CCheckRequest& request, CCheckResult& result);

private:
    // The error of the read that ended the last ReadLoop; 0 when none did.
    DWORD m_readError = 0;
};
