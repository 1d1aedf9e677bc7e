// HTTPS checks with the four kinds of certificate: a check forgives an
// expired certificate or one issued to another name, never an unknown
// authority, and forgives nothing once it sends credentials.
#include "checker/HttpProtocol.h"
#include "foundation/ProcessUtils.h"
#include "platform/inet/InternetException.h"
#include "platform/inet/WinInet.h"
#include "support/HttpTestServer.h"
#include "support/TestCertificates.h"

#include <gtest/gtest.h>

using testnet::HttpResponse;
using testnet::HttpTestServer;

namespace {

CString ErrorText(DWORD error)
{
    return GetExceptionMessage(CInternetException(error));
}

class HttpsProtocol : public ::testing::Test
{
protected:
    // Each test trusts only the test authority, so the valid, expired and wrong-name certificates
    // chain to a trusted root and the unknown-authority one does not.
    void SetUp() override { SetTrustedCertificatesForTesting(m_certificates.authority); }
    // Trust goes back to empty after every test so the test authority does not stay in place for
    // other suites.
    void TearDown() override { SetTrustedCertificatesForTesting(""); }

    // The case tables below hold references into this shared set, which outlives every loop that
    // reads them.
    const testnet::TestCertificates& m_certificates = testnet::GetTestCertificates();
};

} // namespace

TEST_F(HttpsProtocol, CertificatesThatAChecksForgives)
{
    const struct
    {
        const char* name;
        const testnet::CertificateFiles& files;
        std::int32_t code;
        std::int32_t status;
        DWORD error;
    } cases[] = {
        {"valid", m_certificates.valid, RESULT_OK, 200, 0},
        {"expired", m_certificates.expired, RESULT_OK, 200, 0},
        {"wrong name", m_certificates.wrongName, RESULT_OK, 200, 0},
        {"unknown authority", m_certificates.unknownAuthority, RESULT_ERRORUNKNOWN, 0,
            ERROR_INTERNET_INVALID_CA},
    };
    // One protocol object is reused for all four servers, each built from its own certificate and
    // key.
    CHTTPProtocol protocol;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server(c.files.certificate, c.files.key);
        server.Route("/", HttpResponse::Text(200, "secure"));
        const CCheckResult result = protocol.Check(server.Url("/").c_str(), REQUEST_GET);
        EXPECT_EQ(result.resultCode, c.code);
        EXPECT_EQ(result.httpStatus, c.status);
        // An error of zero means no message is expected, so the result's message must then be
        // empty.
        EXPECT_EQ(result.message, c.error ? ErrorText(c.error) : CString());
        // Only a check that succeeded returns the page body; a failed one must leave the body
        // empty.
        EXPECT_EQ(std::string(result.body.begin(), result.body.end()),
            c.code == RESULT_OK ? "secure" : "");
    }
}

TEST_F(HttpsProtocol, CredentialsGoOnlyOverAVerifiedConnection)
{
    const struct
    {
        const char* name;
        const testnet::CertificateFiles& files;
        std::int32_t status;
        DWORD error;
    } cases[] = {
        {"valid", m_certificates.valid, 200, 0},
        {"expired", m_certificates.expired, 0, ERROR_INTERNET_SEC_CERT_DATE_INVALID},
        {"wrong name", m_certificates.wrongName, 0, ERROR_INTERNET_SEC_CERT_CN_INVALID},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server(c.files.certificate, c.files.key);
        server.Route(
            "/", testnet::RequireBasicAuth("user", "secret", HttpResponse::Text(200, "secure")));
        // A fresh protocol with credentials per case, so only the server's certificate decides
        // whether the login is sent.
        CHTTPProtocol protocol;
        protocol.SetUser("user");
        protocol.SetPassword("secret");
        const CCheckResult result = protocol.Check(server.Url("/").c_str(), REQUEST_HEAD);
        EXPECT_EQ(result.httpStatus, c.status);
        EXPECT_EQ(result.resultCode, c.error ? RESULT_ERRORUNKNOWN : RESULT_OK);
        EXPECT_EQ(result.message, c.error ? ErrorText(c.error) : CString());
        const auto requests = server.Requests();
        // The server records at least one request even for the certificate errors.
        ASSERT_FALSE(requests.empty());
        // Only the last recorded request is inspected: it carries Authorization exactly when the
        // case expects no error.
        EXPECT_EQ(requests.back().HasHeader("Authorization"), c.error == 0);
    }
}
