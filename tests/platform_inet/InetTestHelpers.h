// Helpers of the network layer's tests: handles that close themselves and a
// whole HTTP exchange in one call.
#pragma once

#include "platform/errors/WinError.h"
#include "platform/inet/WinInet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace inettest {

// Owns one HINTERNET and closes it when destroyed or reassigned. It cannot be copied, so only one
// owner closes the handle. It converts implicitly to HINTERNET, so it goes straight into WinINet
// calls and into ! tests.
class CHandle
{
public:
    CHandle(HINTERNET handle = nullptr)
        : m_handle(handle)
    {
    }
    ~CHandle() { Close(); }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    // Any handle already held is closed before the new one is taken.
    CHandle& operator=(HINTERNET handle)
    {
        Close();
        m_handle = handle;
        return *this;
    }
    operator HINTERNET() const { return m_handle; }
    void Close()
    {
        if (m_handle)
            InternetCloseHandle(m_handle);
        // Resetting to null makes later Close calls, including the destructor's, do nothing.
        m_handle = nullptr;
    }

private:
    HINTERNET m_handle;
};

struct Exchange
{
    std::string verb = "GET";
    std::string host = "127.0.0.1";
    int port = 0;
    std::string target = "/";
    // Perform adds INTERNET_FLAG_SECURE to these when secure is true.
    DWORD flags
        = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTO_REDIRECT;
    bool secure = false;
    std::string headers;
    std::string body;
    std::string user;
    std::string password;
    // Empty: a direct session.
    std::string proxy;
    std::string bypass;
    DWORD timeout = 10000;
    // The longest the whole transfer may take; 0: no limit.
    DWORD transferTimeLimit = 0;
    // The buffer size for each InternetReadFile call.
    DWORD readSize = 4096;
};

struct Answer
{
    // 0 when the request was sent and its body read to the end.
    DWORD error = 0;
    // Which call failed: "open", "connect", "request", "send", "read".
    std::string failedCall;
    DWORD status = 0;
    std::string rawHeaders;
    std::string body;
};

// The first call, with no buffer, must fail with ERROR_INSUFFICIENT_BUFFER and give the needed
// length; any other outcome yields "". The second call rewrites length to the characters written,
// and resize trims the string to that count.
inline std::string QueryText(HINTERNET request, DWORD level)
{
    DWORD length = 0;
    if (HttpQueryInfoA(request, level, nullptr, &length, nullptr)
        || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return std::string();
    std::string text(length, '\0');
    if (!HttpQueryInfoA(request, level, text.data(), &length, nullptr))
        return std::string();
    text.resize(length);
    return text;
}

// Returns 0 both when the header is absent and when the query fails.
inline DWORD QueryNumber(HINTERNET request, DWORD level)
{
    DWORD value = 0;
    DWORD length = sizeof value;
    if (!HttpQueryInfoA(request, level | HTTP_QUERY_FLAG_NUMBER, &value, &length, nullptr))
        return 0;
    return value;
}

// Runs open, connect, request, send and read in that order and stops at the first failure. On
// return, the CHandles close the request, connection and session in reverse order.
inline Answer Perform(const Exchange& exchange)
{
    Answer answer;
    // The error is read inside the return expression, before the CHandle destructors run
    // InternetCloseHandle.
    auto fail = [&](const char* call) {
        answer.error = GetLastError();
        answer.failedCall = call;
        return answer;
    };
    // A nonempty proxy selects a proxy session with its bypass list (null when empty); otherwise
    // the session is direct.
    CHandle session(InternetOpenA("QuibelTest/1.0",
        exchange.proxy.empty() ? INTERNET_OPEN_TYPE_DIRECT : INTERNET_OPEN_TYPE_PROXY,
        exchange.proxy.empty() ? nullptr : exchange.proxy.c_str(),
        exchange.bypass.empty() ? nullptr : exchange.bypass.c_str(), 0));
    if (!session)
        return fail("open");
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT,
             INTERNET_OPTION_SEND_TIMEOUT}) {
        DWORD value = exchange.timeout;
        InternetSetOptionA(session, option, &value, sizeof value);
    }
    // A limit of 0 skips the option entirely.
    if (exchange.transferTimeLimit) {
        DWORD value = exchange.transferTimeLimit;
        InternetSetOptionA(session, INTERNET_OPTION_TRANSFER_TIME_LIMIT, &value, sizeof value);
    }
    // The secure flag goes on both the connection and the request.
    const DWORD secure = exchange.secure ? INTERNET_FLAG_SECURE : 0;
    CHandle connection(
        InternetConnectA(session, exchange.host.c_str(), static_cast<INTERNET_PORT>(exchange.port),
            nullptr, nullptr, INTERNET_SERVICE_HTTP, secure, 0));
    if (!connection)
        return fail("connect");
    // A null-terminated list of accept types.
    LPCSTR accept[] = {"*/*", nullptr};
    CHandle request(HttpOpenRequestA(connection, exchange.verb.c_str(), exchange.target.c_str(),
        nullptr, nullptr, accept, exchange.flags | secure, 0));
    if (!request)
        return fail("request");
    // Credentials are set only when a user is given; each length counts the terminating null.
    if (!exchange.user.empty()) {
        InternetSetOptionA(request, INTERNET_OPTION_USERNAME,
            const_cast<char*>(exchange.user.c_str()), static_cast<DWORD>(exchange.user.size() + 1));
        InternetSetOptionA(request, INTERNET_OPTION_PASSWORD,
            const_cast<char*>(exchange.password.c_str()),
            static_cast<DWORD>(exchange.password.size() + 1));
    }
    if (!HttpSendRequestA(request, exchange.headers.empty() ? nullptr : exchange.headers.c_str(),
            static_cast<DWORD>(exchange.headers.size()),
            exchange.body.empty() ? nullptr : const_cast<char*>(exchange.body.data()),
            static_cast<DWORD>(exchange.body.size())))
        return fail("send");
    // A failed query leaves the status at 0 and the headers empty, with no error recorded.
    answer.status = QueryNumber(request, HTTP_QUERY_STATUS_CODE);
    answer.rawHeaders = QueryText(request, HTTP_QUERY_RAW_HEADERS_CRLF);
    std::vector<char> buffer(exchange.readSize);
    for (;;) {
        DWORD read = 0;
        if (!InternetReadFile(request, buffer.data(), exchange.readSize, &read))
            return fail("read");
        // A successful read of 0 bytes marks the end of the body.
        if (read == 0)
            break;
        answer.body.append(buffer.data(), read);
    }
    return answer;
}

} // namespace inettest
