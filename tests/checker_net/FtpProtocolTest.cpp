// The FTP protocol against pyftpdlib: a file is found in its folder's
// listing (Unix or DOS form) with its size and time, a missing file or a
// refused login is an error, and anonymous logins work with the protocol's
// own defaults and with an empty user.
#include "checker/FtpProtocol.h"
#include "foundation/ProcessUtils.h"
#include "platform/inet/InternetException.h"
#include "platform/inet/WinInet.h"
#include "platform/time/WinTime.h"
#include "support/ServerProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using testnet::FtpTestServer;

namespace {

// Each test gets a fresh root holding a pub folder with two files of known sizes and one shared
// modification time; the tests start their own FtpTestServer instances on that root.
class FtpProtocol : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = testenv::MakeTempFolder("ftp-root");
        // Ten days ago on a whole minute: both listing forms show the time
        // of day to the minute.
        m_fileTime = (Time64() - 10 * 86400) / 60 * 60;
        // The files below are written into this folder, so SetUp stops here if it cannot be made.
        ASSERT_EQ(::mkdir((m_root + "/pub").c_str(), 0700), 0);
        // 3000 and 12 bytes are the sizes the checks expect, and m_fileTime becomes each file's
        // modification time, which the listing reports.
        testenv::WriteFileBytesAt(m_root + "/pub/file.txt", std::string(3000, 'f'), m_fileTime);
        testenv::WriteFileBytesAt(m_root + "/pub/with space.txt", std::string(12, 'f'), m_fileTime);
    }

    // The path goes in as given, so escapes such as %20 reach the protocol still encoded.
    static std::string Url(int port, const std::string& path)
    {
        return "ftp://127.0.0.1:" + std::to_string(port) + path;
    }

    std::string m_root;
    std::int64_t m_fileTime = 0;
};

} // namespace

// Runs the same cases against a Unix-form and a DOS-form listing; each file is looked up by
// listing its folder, and its size and time come from that listing.
TEST_F(FtpProtocol, FilesAreLookedUpInTheListing)
{
    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos ? "DOS listing" : "Unix listing");
        FtpTestServer server(m_root, {"user", "pass", false, dos});
        const struct
        {
            const char* path;
            std::int32_t code;
            std::int32_t status;
            std::int32_t size;
            std::int32_t time;
        } cases[] = {
            {"/pub/file.txt", RESULT_OK, 200, 3000, static_cast<std::int32_t>(m_fileTime)},
            {"/pub/with%20space.txt", RESULT_OK, 200, 12, static_cast<std::int32_t>(m_fileTime)},
            {"/pub/missing.txt", RESULT_ERRORUNKNOWN, 0, 0, 0},
            {"/missing/file.txt", RESULT_ERRORUNKNOWN, 0, 0, 0},
        };
        // One protocol object serves all the cases, with its credentials set once.
        CFTPProtocol protocol;
        protocol.SetUser("user");
        protocol.SetPassword("pass");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path);
            const std::string url = Url(server.Port(), c.path);
            const CCheckResult result = protocol.Check(url.c_str(), REQUEST_FTP);
            EXPECT_EQ(result.url, url.c_str());
            EXPECT_EQ(result.requestKind, REQUEST_FTP);
            EXPECT_EQ(result.resultCode, c.code);
            EXPECT_EQ(result.httpStatus, c.status);
            EXPECT_EQ(result.size, c.size);
            EXPECT_EQ(result.time, c.time);
            // Even a missing file or folder leaves message and body empty; only the result code
            // and the zeroed status, size and time tell it apart from success.
            EXPECT_TRUE(result.message.IsEmpty());
            EXPECT_TRUE(result.body.empty());
        }
    }
}

TEST_F(FtpProtocol, Logins)
{
    // Two servers share the root: one admits only user/pass, the other admits anonymous logins.
    FtpTestServer named(m_root, {"user", "pass", false, false});
    FtpTestServer anonymous(m_root, {"", "", true, false});
    const CString refused
        = GetExceptionMessage(CInternetException(ERROR_INTERNET_INCORRECT_PASSWORD));
    const CString cannotConnect
        = GetExceptionMessage(CInternetException(ERROR_INTERNET_CANNOT_CONNECT));
    // A loopback port with no server behind it, which gives the cannot-connect message.
    const int nobody = testnet::FreeLoopbackPort();
    const struct
    {
        const char* name;
        int port;
        // Null: the protocol's defaults.
        const char* user;
        const char* password;
        std::int32_t code;
        CString message;
    } cases[] = {
        {"named user", named.Port(), "user", "pass", RESULT_OK, ""},
        {"wrong password", named.Port(), "user", "wrong", RESULT_ERRORUNKNOWN, refused},
        {"defaults where only a named user may log in", named.Port(), nullptr, nullptr,
            RESULT_ERRORUNKNOWN, refused},
        {"defaults", anonymous.Port(), nullptr, nullptr, RESULT_OK, ""},
        {"empty user", anonymous.Port(), "", "", RESULT_OK, ""},
        {"nothing listening", nobody, "user", "pass", RESULT_ERRORUNKNOWN, cannotConnect},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFTPProtocol protocol;
        // A null user leaves both user and password at the protocol's defaults; the empty-user
        // case sets empty strings instead, which the anonymous server also accepts.
        if (c.user) {
            protocol.SetUser(c.user);
            protocol.SetPassword(c.password);
        }
        const CCheckResult result
            = protocol.Check(Url(c.port, "/pub/file.txt").c_str(), REQUEST_FTP);
        EXPECT_EQ(result.resultCode, c.code);
        EXPECT_EQ(result.message, c.message);
        // A size is read only on success: 3000 for file.txt, and zero for every refused or failed
        // check.
        EXPECT_EQ(result.size, c.code == RESULT_OK ? 3000 : 0);
    }
}
