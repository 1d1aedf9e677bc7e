// WinINet's error numbers: what libcurl's failures become, the Japanese text
// of each through FormatMessage and the class library's exception, and the
// errors of handles used wrongly.
#include "platform/errors/ErrorText.h"
#include "platform/errors/WinError.h"
#include "platform/inet/InternetErrors.h"
#include "platform/inet/InternetException.h"
#include "platform/inet/WinInet.h"
#include "tests/platform_inet/InetTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace inettest;

TEST(InternetError, CurlFailuresBecomeWinInetNumbersWithTexts)
{
    // Each row pairs a libcurl result with the WinINet number InternetErrorFromCurl must turn it
    // into. Several codes share one number: both resolve failures give
    // ERROR_INTERNET_NAME_NOT_RESOLVED, and an empty reply and an odd reply both give
    // ERROR_HTTP_INVALID_SERVER_RESPONSE.
    const struct
    {
        CURLcode code;
        DWORD error;
    } cases[] = {
        {CURLE_COULDNT_RESOLVE_HOST, ERROR_INTERNET_NAME_NOT_RESOLVED},
        {CURLE_COULDNT_RESOLVE_PROXY, ERROR_INTERNET_NAME_NOT_RESOLVED},
        {CURLE_COULDNT_CONNECT, ERROR_INTERNET_CANNOT_CONNECT},
        {CURLE_OPERATION_TIMEDOUT, ERROR_INTERNET_TIMEOUT},
        {CURLE_GOT_NOTHING, ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {CURLE_WEIRD_SERVER_REPLY, ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {CURLE_PARTIAL_FILE, ERROR_INTERNET_CONNECTION_ABORTED},
        {CURLE_RECV_ERROR, ERROR_INTERNET_CONNECTION_RESET},
        {CURLE_LOGIN_DENIED, ERROR_INTERNET_INCORRECT_PASSWORD},
        {CURLE_REMOTE_ACCESS_DENIED, ERROR_INTERNET_EXTENDED_ERROR},
        {CURLE_URL_MALFORMAT, ERROR_INTERNET_INVALID_URL},
        {CURLE_SSL_CONNECT_ERROR, ERROR_INTERNET_SECURITY_CHANNEL_ERROR},
        {CURLE_FAILED_INIT, ERROR_INTERNET_INTERNAL_ERROR},
    };
    // Only certificate failures look at the transfer.
    for (const auto& c : cases)
        EXPECT_EQ(quibel_inet::InternetErrorFromCurl(c.code, nullptr), c.error) << c.code;

    // Every number the layer gives has its text.
    for (DWORD error : {ERROR_INTERNET_TIMEOUT, ERROR_INTERNET_EXTENDED_ERROR,
             ERROR_INTERNET_INTERNAL_ERROR, ERROR_INTERNET_INVALID_URL,
             ERROR_INTERNET_NAME_NOT_RESOLVED, ERROR_INTERNET_INVALID_OPTION,
             ERROR_INTERNET_BAD_OPTION_LENGTH, ERROR_INTERNET_INCORRECT_PASSWORD,
             ERROR_INTERNET_OPERATION_CANCELLED, ERROR_INTERNET_INCORRECT_HANDLE_TYPE,
             ERROR_INTERNET_INCORRECT_HANDLE_STATE, ERROR_INTERNET_CANNOT_CONNECT,
             ERROR_INTERNET_CONNECTION_ABORTED, ERROR_INTERNET_CONNECTION_RESET,
             ERROR_INTERNET_SEC_CERT_DATE_INVALID, ERROR_INTERNET_SEC_CERT_CN_INVALID,
             ERROR_INTERNET_INVALID_CA, ERROR_HTTP_HEADER_NOT_FOUND,
             ERROR_HTTP_INVALID_SERVER_RESPONSE, ERROR_HTTP_INVALID_HEADER,
             ERROR_HTTP_INVALID_QUERY_REQUEST, ERROR_INTERNET_SECURITY_CHANNEL_ERROR,
             ERROR_INTERNET_TRANSFER_TIME_LIMIT, ERROR_FTP_LISTING_TOO_LONG,
             ERROR_INTERNET_PROXY_LOGIN_REQUIRED, ERROR_HTTP_HEADER_TOO_LONG}) {
        // Each number is looked up in the system message table with language 0. sizeof text is
        // passed as the size, so the call is told the buffer holds 512 bytes.
        char text[512];
        const DWORD length = FormatMessageA(
            FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error, 0, text, sizeof text, nullptr);
        // FormatMessageA returns the length without the terminator, and 0 when it has no text.
        // More than 2 means there is text before the line end, not just an empty line.
        EXPECT_GT(length, 2u) << error;
        // The text's last two characters must be the CR LF the system texts end with. For a length
        // of 40, text + 38 points at them and the terminator follows.
        EXPECT_STREQ(text + length - 2, "\r\n") << error;
    }
}

TEST(InternetError, ExceptionCarriesTheErrorAndItsText)
{
    // The same buffer serves every check below, so each expectation sees what the latest call left
    // in it.
    char text[256];
    // The exception is built from the number alone. GetErrorMessage returns the system text for
    // it, ending in CR LF.
    CInternetException resolved(ERROR_INTERNET_NAME_NOT_RESOLVED);
    ASSERT_TRUE(resolved.GetErrorMessage(text, sizeof text));
    EXPECT_STREQ(text, "サーバー名またはアドレスは解決されませんでした\r\n");

    // Cut to the buffer at a character boundary.
    ASSERT_TRUE(resolved.GetErrorMessage(text, 6));
    // A 6-byte buffer keeps one byte for the terminator. The result stops after the last whole
    // character that fits and holds no part of a further one.
    EXPECT_STREQ(text, "サー");

    // A number with no system text makes GetErrorMessage return FALSE and leave an empty string,
    // not the text from the previous call.
    CInternetException unknown(12999);
    EXPECT_FALSE(unknown.GetErrorMessage(text, sizeof text));
    EXPECT_STREQ(text, "");

    // With only a context given, AfxThrowInternetException takes the error from the thread's last
    // error, which is why it is set first. The 42 comes back as m_dwContext.
    SetLastError(ERROR_INTERNET_TIMEOUT);
    try {
        AfxThrowInternetException(42);
        FAIL() << "nothing thrown";
    } catch (const CInternetException& e) {
        EXPECT_EQ(e.m_dwError, ERROR_INTERNET_TIMEOUT);
        EXPECT_EQ(e.m_dwContext, 42u);
    }
    // Here the error is given explicitly and the context is 0.
    try {
        AfxThrowInternetException(0, ERROR_INTERNET_CANNOT_CONNECT);
    } catch (const CException& e) {
        // The exception is caught as its base class and still yields the internet text through the
        // base's GetErrorMessage.
        ASSERT_TRUE(e.GetErrorMessage(text, sizeof text));
        EXPECT_STREQ(text, "サーバーとの接続を確立できませんでした\r\n");
    }
}

TEST(InternetError, HandlesUsedWrongly)
{
    // The session has an empty agent and a direct connection. The handles opened under it are used
    // only to bring about errors.
    CHandle session(InternetOpenA("", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    ASSERT_TRUE(session);
    CHandle connection(
        InternetConnectA(session, "127.0.0.1", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    ASSERT_TRUE(connection);
    CHandle request(HttpOpenRequestA(connection, "GET", "/", nullptr, nullptr, nullptr, 0, 0));
    ASSERT_TRUE(request);
    char buffer[8];
    DWORD read = 0;

    // Another kind of handle.
    EXPECT_FALSE(HttpOpenRequestA(session, "GET", "/", nullptr, nullptr, nullptr, 0, 0));
    // The session is given where a connect handle is expected, so the call is refused by the
    // handle's type.
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    // Reading needs a request handle; a connect handle is the wrong type.
    EXPECT_FALSE(InternetReadFile(connection, buffer, sizeof buffer, &read));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    // An FTP listing on a connect handle opened for HTTP is refused by type as well.
    EXPECT_FALSE(FtpFindFirstFileA(connection, "/", nullptr, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    // Not sent yet.
    EXPECT_FALSE(InternetReadFile(request, buffer, sizeof buffer, &read));
    // The request handle is of the right type, but nothing can be read before HttpSendRequest. The
    // error therefore names the state, not the type.
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    // Forged, stale and null handles.
    for (HINTERNET bad : {static_cast<HINTERNET>(nullptr), reinterpret_cast<HINTERNET>(0x1234),
             static_cast<HINTERNET>(request)}) {
        // The request's value was taken into the list before this point. Closing it just before
        // its use makes it a stale handle.
        if (bad == request)
            request.Close();
        EXPECT_FALSE(HttpSendRequestA(bad, nullptr, 0, nullptr, 0));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        // Closing any of these also fails. Closing the request a second time is therefore reported
        // and not passed over.
        EXPECT_FALSE(InternetCloseHandle(bad));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }

    // Options: the time-outs take four bytes, the credentials a text.
    DWORD value = 1000;
    // The receive time-out takes a DWORD, and the full four bytes are accepted.
    EXPECT_TRUE(InternetSetOptionA(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, sizeof value));
    // Two bytes for the same option is refused as a bad length.
    EXPECT_FALSE(InternetSetOptionA(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, 2));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_BAD_OPTION_LENGTH);
    // An option number the layer does not know is refused as invalid, even with a value of the
    // right size.
    EXPECT_FALSE(InternetSetOptionA(session, 9999, &value, sizeof value));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_OPTION);
    char user[] = "someone";
    // The user name goes in as text with its terminator: sizeof user is 8, for 7 letters.
    EXPECT_TRUE(InternetSetOptionA(connection, INTERNET_OPTION_USERNAME, user, sizeof user));

    // Arguments InternetOpen and InternetConnect refuse.
    EXPECT_FALSE(InternetOpenA("", INTERNET_OPEN_TYPE_PROXY, nullptr, nullptr, 0));
    // A proxy-type session with no proxy named is a bad parameter.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(
        InternetOpenA("", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, INTERNET_FLAG_ASYNC));
    // The flags are the only difference from the session above: asking for asynchronous use is
    // refused as not supported.
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    // An empty server name is refused at connect time, unlike the hosts in the next test, which
    // fail only when sent.
    EXPECT_FALSE(InternetConnectA(session, "", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(InternetError, HostsThatNameNoServer)
{
    // The session is shared by every case in the loop below.
    CHandle session(InternetOpenA("", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    // A label over 63 bytes: the resolver refuses it without asking anyone.
    const std::string unresolvable = std::string(64, 'a') + ".invalid";
    // InternetConnectA accepts each of these hosts. One label is too long to resolve. The others
    // contain '/', '@', a space or a line break, which would change the URL built from the host,
    // so they are refused as invalid URLs.
    const struct
    {
        std::string host;
        DWORD error;
    } cases[] = {
        {unresolvable, ERROR_INTERNET_NAME_NOT_RESOLVED},
        {"evil.example/x@good.example", ERROR_INTERNET_INVALID_URL},
        {"host name", ERROR_INTERNET_INVALID_URL},
        {"a\r\nb", ERROR_INTERNET_INVALID_URL},
    };
    for (const auto& c : cases) {
        // A connect handle is created for every host, so the checks only happen when the request
        // is sent.
        CHandle connection(InternetConnectA(
            session, c.host.c_str(), 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
        ASSERT_TRUE(connection) << c.host;
        CHandle request(HttpOpenRequestA(connection, "GET", "/", nullptr, nullptr, nullptr, 0, 0));
        // The send fails, and the last error tells a resolver refusal apart from a malformed URL.
        EXPECT_FALSE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
        EXPECT_EQ(GetLastError(), c.error) << c.host;
    }
}

TEST(InternetError, TheUrlCacheNeverHasAnEntry)
{
    // A 4096-byte buffer and its size are passed, so the failure is not for lack of room.
    char information[4096];
    DWORD size = sizeof information;
    EXPECT_FALSE(RetrieveUrlCacheEntryStreamA("http://example.com/",
        reinterpret_cast<LPINTERNET_CACHE_ENTRY_INFOA>(information), &size, TRUE, 0));
    // The lookup reports ERROR_FILE_NOT_FOUND, meaning no entry exists for this address.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}
