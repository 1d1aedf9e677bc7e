// Certificates for the TLS tests, made with openssl when first asked for: a
// test CA and server certificates for 127.0.0.1 and localhost that are valid,
// expired or issued to another name, all signed by it, and one signed by a CA
// that nobody trusts.
#pragma once

#include <string>

namespace testnet {

struct CertificateFiles
{
    std::string certificate;
    std::string key;
};

struct TestCertificates
{
    // The test CA's certificate, for the client to trust.
    std::string authority;
    CertificateFiles valid;
    CertificateFiles expired;
    CertificateFiles wrongName;
    CertificateFiles unknownAuthority;
};

// Made once per test program; throws std::runtime_error when openssl fails.
const TestCertificates& GetTestCertificates();

} // namespace testnet
