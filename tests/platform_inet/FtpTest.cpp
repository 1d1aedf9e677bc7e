// FTP against pyftpdlib: the login happens on connect, a file is found by
// listing its folder (in the Unix and the DOS form) with its size and time,
// and FTP never goes through a proxy.
#include "platform/files/FileApi.h"
#include "platform/time/WinTime.h"
#include "support/HttpTestServer.h"
#include "support/ServerProcess.h"
#include "support/TestEnvironment.h"
#include "tests/platform_inet/InetTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include <sys/stat.h>

using namespace inettest;
using testnet::FtpTestServer;

namespace {

// 2019-03-04 05:06:00 UTC: older than six months, so Unix listings show the
// year instead of the time of day.
constexpr std::int64_t kOldTime = 1551675960;

class FtpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = testenv::MakeTempFolder("ftp-root");
        // Ten days ago on a whole minute: listings show the time of day.
        m_recentTime = (Time64() - 10 * 86400) / 60 * 60;
        ASSERT_EQ(::mkdir((m_root + "/pub").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir((m_root + "/pub/sub").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir((m_root + "/pub/empty").c_str(), 0700), 0);
        testenv::WriteFileBytesAt(m_root + "/pub/file.txt", std::string(3000, 'f'), m_recentTime);
        testenv::WriteFileBytesAt(m_root + "/pub/old.txt", std::string(5, 'f'), kOldTime);
        testenv::WriteFileBytesAt(
            m_root + "/pub/with space.txt", std::string(1, 'f'), m_recentTime);
        testenv::WriteFileBytesAt(m_root + "/top.txt", std::string(7, 'f'), m_recentTime);
    }

    // A session and a logged-in connection; the connection is null (and the
    // last error set) when the login fails.
    void Connect(int port, const char* user, const char* password, const char* proxy = nullptr)
    {
        m_connection.Close();
        m_session.Close();
        m_session = InternetOpenA(
            "", proxy ? INTERNET_OPEN_TYPE_PROXY : INTERNET_OPEN_TYPE_DIRECT, proxy, nullptr, 0);
        m_connection = InternetConnectA(m_session, "127.0.0.1", static_cast<INTERNET_PORT>(port),
            user, password, INTERNET_SERVICE_FTP, 0, 0);
    }

    std::string m_root;
    std::int64_t m_recentTime = 0;
    CHandle m_session;
    CHandle m_connection;
};

std::uint64_t SizeOf(const WIN32_FIND_DATAA& data)
{
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

} // namespace

TEST_F(FtpTest, FilesAreFoundByListingTheirFolderInBothForms)
{
    // In the Unix form an old entry shows its date only.
    const std::int64_t oldDay = kOldTime / 86400 * 86400;
    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos ? "DOS listing" : "Unix listing");
        FtpTestServer server(m_root, {"user", "pass", false, dos});
        Connect(server.Port(), "user", "pass");
        ASSERT_TRUE(m_connection) << GetLastError();
        const struct
        {
            const char* path;
            DWORD error;
            const char* name;
            std::uint64_t size;
            std::int64_t time;
            bool directory;
        } cases[] = {
            {"/pub/file.txt", 0, "file.txt", 3000, m_recentTime, false},
            {"/pub/old.txt", 0, "old.txt", 5, dos ? kOldTime : oldDay, false},
            {"/pub/with space.txt", 0, "with space.txt", 1, m_recentTime, false},
            {"/pub/sub", 0, "sub", 0, -1, true},
            {"top.txt", 0, "top.txt", 7, m_recentTime, false},
            {"/pub/missing.txt", ERROR_NO_MORE_FILES, "", 0, 0, false},
            {"/pub/empty/", ERROR_NO_MORE_FILES, "", 0, 0, false},
            {"/missing/file.txt", ERROR_INTERNET_EXTENDED_ERROR, "", 0, 0, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path);
            WIN32_FIND_DATAA data = {};
            CHandle find(
                FtpFindFirstFileA(m_connection, c.path, &data, INTERNET_FLAG_NO_CACHE_WRITE, 0));
            if (c.error != 0) {
                EXPECT_FALSE(find);
                EXPECT_EQ(GetLastError(), c.error);
                continue;
            }
            ASSERT_TRUE(find) << GetLastError();
            EXPECT_STREQ(data.cFileName, c.name);
            EXPECT_EQ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, c.directory);
            if (!c.directory) {
                EXPECT_EQ(SizeOf(data), c.size);
                EXPECT_EQ(UnixTimeFromFileTime(data.ftLastWriteTime), c.time);
            }
            WIN32_FIND_DATAA next;
            EXPECT_FALSE(InternetFindNextFileA(find, &next));
            EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        }
    }
}

TEST_F(FtpTest, WildcardsAndFoldersListSeveralEntries)
{
    FtpTestServer server(m_root, {"user", "pass", false, false});
    Connect(server.Port(), "user", "pass");
    ASSERT_TRUE(m_connection);
    const struct
    {
        const char* path;
        std::vector<std::string> names;
    } cases[] = {
        {"/pub/*.txt", {"file.txt", "old.txt", "with space.txt"}},
        {"/pub/", {"empty", "file.txt", "old.txt", "sub", "with space.txt"}},
        {"/pub/*.*", {"empty", "file.txt", "old.txt", "sub", "with space.txt"}},
        {"/", {"pub", "top.txt"}},
    };
    for (const auto& c : cases) {
        WIN32_FIND_DATAA data;
        CHandle find(FtpFindFirstFileA(m_connection, c.path, &data, 0, 0));
        ASSERT_TRUE(find) << c.path;
        std::vector<std::string> names = {data.cFileName};
        while (InternetFindNextFileA(find, &data))
            names.push_back(data.cFileName);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names) << c.path;
    }
}

TEST_F(FtpTest, LoginHappensOnConnect)
{
    FtpTestServer named(m_root, {"user", "pass", false, false});
    FtpTestServer open(m_root, {"", "", true, false});
    const struct
    {
        int port;
        const char* user;
        const char* password;
        DWORD error;
    } cases[] = {
        {named.Port(), "user", "pass", 0},
        {named.Port(), "user", "wrong", ERROR_INTERNET_INCORRECT_PASSWORD},
        {named.Port(), "nobody", "pass", ERROR_INTERNET_INCORRECT_PASSWORD},
        {named.Port(), nullptr, nullptr, ERROR_INTERNET_INCORRECT_PASSWORD},
        {open.Port(), nullptr, nullptr, 0},
        {open.Port(), "", "", 0},
        {open.Port(), "anonymous", "someone@example.com", 0},
        {testnet::FreeLoopbackPort(), "user", "pass", ERROR_INTERNET_CANNOT_CONNECT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            ::testing::Message() << "port " << c.port << " user " << (c.user ? c.user : "(null)"));
        Connect(c.port, c.user, c.password);
        if (c.error) {
            EXPECT_FALSE(m_connection);
            EXPECT_EQ(GetLastError(), c.error);
            continue;
        }
        ASSERT_TRUE(m_connection);
        WIN32_FIND_DATAA data;
        CHandle find(FtpFindFirstFileA(m_connection, "/pub/file.txt", &data, 0, 0));
        EXPECT_TRUE(find);
    }
}

TEST_F(FtpTest, FtpGoesDirectWhateverTheProxy)
{
    FtpTestServer server(m_root, {"user", "pass", false, false});
    const std::string proxy = "127.0.0.1:" + std::to_string(testnet::FreeLoopbackPort());
    setenv("ftp_proxy", ("http://" + proxy).c_str(), 1);
    setenv("all_proxy", ("http://" + proxy).c_str(), 1);
    Connect(server.Port(), "user", "pass", proxy.c_str());
    unsetenv("ftp_proxy");
    unsetenv("all_proxy");
    ASSERT_TRUE(m_connection) << GetLastError();
    WIN32_FIND_DATAA data;
    CHandle find(FtpFindFirstFileA(m_connection, "/pub/file.txt", &data, 0, 0));
    EXPECT_TRUE(find);
}

TEST_F(FtpTest, PathsCannotCarryCommands)
{
    FtpTestServer server(m_root, {"user", "pass", false, false});
    Connect(server.Port(), "user", "pass");
    ASSERT_TRUE(m_connection);
    WIN32_FIND_DATAA data;
    CHandle find(FtpFindFirstFileA(m_connection, "/pub\r\nDELE top.txt\r\n/file.txt", &data, 0, 0));
    EXPECT_FALSE(find);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_URL);
    // The connection still works.
    find = FtpFindFirstFileA(m_connection, "/top.txt", &data, 0, 0);
    EXPECT_TRUE(find);
}

TEST_F(FtpTest, ServerThatNeverGreetsTimesOutOrIsCancelled)
{
    // The HTTP test server waits for the client to speak first, so an FTP
    // client waiting for its greeting hears nothing.
    testnet::HttpTestServer mute;
    CHandle session(InternetOpenA("", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    DWORD timeout = 500;
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
        InternetSetOptionA(session, option, &timeout, sizeof timeout);
    EXPECT_FALSE(InternetConnectA(session, "127.0.0.1", static_cast<INTERNET_PORT>(mute.Port()),
        "user", "pass", INTERNET_SERVICE_FTP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_TIMEOUT);

    timeout = 60000;
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
        InternetSetOptionA(session, option, &timeout, sizeof timeout);
    DWORD error = 0;
    std::thread worker([&] {
        if (!InternetConnectA(session, "127.0.0.1", static_cast<INTERNET_PORT>(mute.Port()), "user",
                "pass", INTERNET_SERVICE_FTP, 0, 0))
            error = GetLastError();
    });
    ASSERT_TRUE(mute.WaitForConnections(2));
    const auto closedAt = std::chrono::steady_clock::now();
    session.Close();
    worker.join();
    // Far below the 60 s time-out, with room for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - closedAt, std::chrono::seconds(10));
    EXPECT_EQ(error, ERROR_INTERNET_OPERATION_CANCELLED);
}

namespace {

// A session with the idle time-outs far off and each transfer limited to
// `timeLimit` ms, and a connection to the server on it.
struct HostileConnection
{
    HostileConnection(int port, DWORD timeLimit)
    {
        session = InternetOpenA("", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
        DWORD timeout = 60000;
        for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT,
                 INTERNET_OPTION_DATA_RECEIVE_TIMEOUT})
            InternetSetOptionA(session, option, &timeout, sizeof timeout);
        InternetSetOptionA(
            session, INTERNET_OPTION_TRANSFER_TIME_LIMIT, &timeLimit, sizeof timeLimit);
        connection = InternetConnectA(session, "127.0.0.1", static_cast<INTERNET_PORT>(port),
            "user", "pass", INTERNET_SERVICE_FTP, 0, 0);
    }

    CHandle session;
    CHandle connection;
};

// Puts the listing limit back however the test ends.
class CListingLimit
{
public:
    explicit CListingLimit(std::size_t bytes) { SetFtpListingLimitForTesting(bytes); }
    ~CListingLimit() { SetFtpListingLimitForTesting(16 * 1024 * 1024); }
    CListingLimit(const CListingLimit&) = delete;
    CListingLimit& operator=(const CListingLimit&) = delete;
};

} // namespace

// A server that lists without end: a search gets each entry it asks for as
// soon as it has come, holds none it did not ask for, and a name the listing
// never shows ends at the listing's byte limit.
TEST(FtpHostileTest, EndlessListingIsReadOnlyAsFarAsAsked)
{
    testnet::HostileFtpServer server(testnet::HostileFtpServer::Mode::Flood);
    HostileConnection hostile(server.Port(), 60000);
    ASSERT_TRUE(hostile.connection) << GetLastError();

    for (const char* folder : {"/pub/", "/pub/*.txt", "/pub/*.*"}) {
        SCOPED_TRACE(folder);
        WIN32_FIND_DATAA data = {};
        CHandle find(FtpFindFirstFileA(hostile.connection, folder, &data, 0, 0));
        ASSERT_TRUE(find) << GetLastError();
        EXPECT_STREQ(data.cFileName, "entry1.txt");
        EXPECT_EQ(SizeOf(data), 5u);
        for (const char* next : {"entry2.txt", "entry3.txt"}) {
            ASSERT_TRUE(InternetFindNextFileA(find, &data)) << GetLastError();
            EXPECT_STREQ(data.cFileName, next);
        }
        // One listing at a time on a connection while its search is open.
        WIN32_FIND_DATAA other;
        EXPECT_FALSE(FtpFindFirstFileA(hostile.connection, "/pub/", &other, 0, 0));
        EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    }

    const CListingLimit limit(256 * 1024);
    WIN32_FIND_DATAA data;
    EXPECT_FALSE(FtpFindFirstFileA(hostile.connection, "/pub/file.txt", &data, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_FTP_LISTING_TOO_LONG);
    // The connection serves the next search.
    CHandle find(FtpFindFirstFileA(hostile.connection, "/pub/entry7.txt", &data, 0, 0));
    ASSERT_TRUE(find) << GetLastError();
    EXPECT_STREQ(data.cFileName, "entry7.txt");
}

// One byte a second never meets the idle time-outs: the limit on the whole
// transfer ends the listing, and says so.
TEST(FtpHostileTest, TrickledListingEndsAtTheTransferTimeLimit)
{
    testnet::HostileFtpServer server(testnet::HostileFtpServer::Mode::Trickle);
    HostileConnection hostile(server.Port(), 2500);
    ASSERT_TRUE(hostile.connection) << GetLastError();
    const auto start = std::chrono::steady_clock::now();
    WIN32_FIND_DATAA data;
    EXPECT_FALSE(FtpFindFirstFileA(hostile.connection, "/pub/", &data, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_TRANSFER_TIME_LIMIT);
    // The first entry alone would take most of a minute.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// A greeting that never ends, in "220-" lines or in one line, ends the login
// at libcurl's bound on a server's answer, and says the answer was too long,
// long before the transfer time limit.
TEST(FtpHostileTest, AGreetingThatNeverEndsSaysTheAnswerWasTooLong)
{
    using Mode = testnet::HostileFtpServer::Mode;
    for (Mode mode : {Mode::EndlessBanner, Mode::EndlessBannerLine}) {
        SCOPED_TRACE(static_cast<int>(mode));
        testnet::HostileFtpServer server(mode);
        HostileConnection hostile(server.Port(), 20000);
        EXPECT_FALSE(hostile.connection);
        EXPECT_EQ(GetLastError(), ERROR_HTTP_HEADER_TOO_LONG);
    }
}
