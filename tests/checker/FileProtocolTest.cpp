/*
 * Tests CFILEProtocol, which answers a check of a file URL by looking at the file on disk. The
 * fixture makes a temporary folder and registers a CRecordingListener. That listener turns each
 * begin, progress and end notice into one string, so a test can compare the exact sequence of
 * notices. The cases cover the time and size of a found file, escaped characters and a '?' in file
 * names, which hosts count as local, missing files and malformed URLs. They also cover sizes too
 * large for the result field, and connection settings that leave a file check unchanged. The last
 * test drives the base protocol's listener list directly.
 */
#include "checker/FileProtocol.h"

#include "platform/text/CodePage.h"
#include "platform/threads/AfxSync.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class CRecordingListener : public CCheckProtocolListener
{
public:
    void OnRequestBegin(CString url) override { calls.push_back("begin " + url); }
    void OnRequestProgress(CString url, std::int32_t bytesRead) override
    {
        calls.push_back("progress " + url + " " + std::to_string(bytesRead));
    }
    void OnRequestEnd(CString url) override { calls.push_back("end " + url); }

    std::vector<CString> calls;
};

// ASSERT_EQ here returns only from this helper, so a failed utimensat is recorded but the calling
// test goes on.
void SetModificationTime(const std::string& path, std::int64_t time)
{
    // The first entry is the access time and the second the modification time, both in whole
    // seconds, so the expected result time can match exactly.
    struct timespec times[2] = {{time, 0}, {time, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class FileProtocolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = testenv::MakeTempFolder("files");
        m_protocol.AddProtocolListener(&m_listener);
    }
    void TearDown() override { m_protocol.RemoveProtocolListener(&m_listener); }

    std::string m_folder;
    CFILEProtocol m_protocol;
    CRecordingListener m_listener;
};

TEST_F(FileProtocolTest, ExistingFileGivesItsTimeAndSize)
{
    // A Japanese name, written with an escape in the URL.
    const std::string diskName = Cp932ToUtf8("更新 履歴.txt");
    const std::string path = m_folder + "/" + diskName;
    testenv::WriteFileBytes(path, "12345");
    SetModificationTime(path, 1234567890);

    // The URL writes the space as %20. The check finds the file only if the protocol unescapes the
    // path to the name written on disk.
    const CString url = CString("file://") + m_folder.c_str() + "/更新%20履歴.txt";
    CCheckResult result = m_protocol.Check(url, REQUEST_LOCAL);
    EXPECT_EQ(result.resultCode, RESULT_OK);
    EXPECT_EQ(result.requestKind, REQUEST_LOCAL);
    // A found local file reports status 200 like a successful HTTP answer, and its time is the
    // modification time set above.
    EXPECT_EQ(result.httpStatus, 200);
    EXPECT_EQ(result.time, 1234567890);
    EXPECT_EQ(result.size, 5);
    EXPECT_EQ(result.url, url);
    EXPECT_TRUE(result.body.empty());
    // A file check sends one begin and one end notice with no progress between them, and it fills
    // no body.
    EXPECT_EQ(m_listener.calls, (std::vector<CString> {"begin " + url, "end " + url}));
}

TEST_F(FileProtocolTest, QueryIsPartOfTheFileName)
{
    // The '?x=1' is part of the name on disk. A protocol that cut it off as a query would look for
    // "page", find nothing and fail.
    testenv::WriteFileBytes(m_folder + "/page?x=1", "abc");
    CCheckResult result
        = m_protocol.Check(CString("file://") + m_folder.c_str() + "/page?x=1", REQUEST_LOCAL);
    EXPECT_EQ(result.resultCode, RESULT_OK);
    EXPECT_EQ(result.size, 3);
}

TEST_F(FileProtocolTest, OnlyTheLocalHostsFilesAreChecked)
{
    testenv::WriteFileBytes(m_folder + "/here.txt", "abc");
    const struct
    {
        const char* host;
        std::int32_t code;
    } cases[] = {
        {"", RESULT_OK},
        {"localhost", RESULT_OK},
        {"LocalHost", RESULT_OK},
        {"server.example", RESULT_ERRORUNKNOWN},
        {"localhost.example", RESULT_ERRORUNKNOWN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        const CString url = CString("file://") + c.host + m_folder.c_str() + "/here.txt";
        CCheckResult result = m_protocol.Check(url, REQUEST_LOCAL);
        EXPECT_EQ(result.resultCode, c.code);
        // A refused host reports size 0 even though the file exists.
        EXPECT_EQ(result.size, c.code == RESULT_OK ? 3 : 0);
    }
}

TEST_F(FileProtocolTest, MissingFileIsUnknownWithoutStatus)
{
    const CString url = CString("file://") + m_folder.c_str() + "/missing.html";
    CCheckResult result = m_protocol.Check(url, REQUEST_LOCAL);
    EXPECT_EQ(result.resultCode, RESULT_ERRORUNKNOWN);
    // Unlike a found file, a missing one reports no status. It still gets its begin and end
    // notices, which are the two calls counted below.
    EXPECT_EQ(result.httpStatus, 0);
    EXPECT_EQ(result.size, 0);
    EXPECT_EQ(result.time, 0);
    EXPECT_EQ(result.url, url);
    EXPECT_EQ(m_listener.calls.size(), 2u);
}

TEST_F(FileProtocolTest, BadUrlPerformsNothing)
{
    // Each URL is malformed in a different way: an empty string, an http URL with no host, and a
    // file path that escapes a line feed.
    const CString badUrls[] = {"", "http:///no-host", "file:///a%0Ab"};
    for (const CString& url : badUrls) {
        SCOPED_TRACE(url);
        CCheckResult result = m_protocol.Check(url, REQUEST_LOCAL);
        EXPECT_EQ(result.resultCode, RESULT_ERRORBADURL);
        EXPECT_EQ(result.requestKind, REQUEST_LOCAL);
        // A rejected URL leaves the result's URL empty. The check below on the listener shows that
        // no notice was sent for any of them.
        EXPECT_EQ(result.url, "");
        EXPECT_EQ(result.httpStatus, 0);
    }
    EXPECT_TRUE(m_listener.calls.empty());
}

TEST_F(FileProtocolTest, SizesBeyondTheResultFieldReportAllOnes)
{
    struct Case
    {
        std::int64_t size;
        std::int32_t reported;
    };
    // Sizes up to 0x7FFFFFFF are reported as they are. From 0x80000000 up, for example 5 << 30,
    // every bit is set, which the int32 field reads as -1.
    const Case cases[] = {
        {0, 0},
        {0x7FFFFFFFLL, 0x7FFFFFFF},
        {0x80000000LL, static_cast<std::int32_t>(0xFFFFFFFFu)},
        {5LL << 30, static_cast<std::int32_t>(0xFFFFFFFFu)},
    };
    const std::string path = m_folder + "/sparse.bin";
    testenv::WriteFileBytes(path, "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Sparse: no disk space is taken.
        ASSERT_EQ(truncate(path.c_str(), c.size), 0);
        CCheckResult result = m_protocol.Check(CString("file://") + path.c_str(), REQUEST_LOCAL);
        EXPECT_EQ(result.resultCode, RESULT_OK);
        EXPECT_EQ(result.size, c.reported);
    }
}

TEST_F(FileProtocolTest, SettingsStopEventAndAbortChangeNothing)
{
    CEvent stop(FALSE, TRUE);
    stop.SetEvent();
    m_protocol.SetStopEvent(&stop);
    m_protocol.SetUseProxy(TRUE);
    m_protocol.SetProxyAddress("proxy.invalid");
    m_protocol.SetProxyPort(8080);
    m_protocol.SetTimeout(1);
    m_protocol.SetUser("user");
    m_protocol.SetPassword("secret");
    m_protocol.SetUserAgent("agent");
    m_protocol.Abort();
    // Neither a set stop event nor Abort makes the protocol inactive, and the file check after
    // them still succeeds.
    EXPECT_TRUE(m_protocol.IsActive());

    testenv::WriteFileBytes(m_folder + "/a.txt", "x");
    CCheckResult result
        = m_protocol.Check(CString("file://") + m_folder.c_str() + "/a.txt", REQUEST_LOCAL);
    EXPECT_EQ(result.resultCode, RESULT_OK);
}

// Listeners are told in the order they were added. One that has been removed gets nothing more,
// while the other still gets every notice.
TEST(CheckProtocolTest, ListenersAreToldInOrderUntilRemoved)
{
    CFILEProtocol protocol;
    CRecordingListener first, second;
    protocol.AddProtocolListener(&first);
    protocol.AddProtocolListener(&second);
    CCheckRequest request("file:///x");
    protocol.NotifyProgress(request, 42);
    protocol.RemoveProtocolListener(&first);
    protocol.NotifyEnd(request);
    EXPECT_EQ(first.calls, (std::vector<CString> {"progress file:///x 42"}));
    EXPECT_EQ(second.calls, (std::vector<CString> {"progress file:///x 42", "end file:///x"}));
}

} // namespace
