/*
 * Builds a set of certificate files with the openssl command line in one fresh temp folder.
 * CCertificateMaker keeps that folder and one log path for every openssl run. MakeAuthority writes
 * a self-signed CA together with the index, serial and config files that "openssl ca" reads.
 * MakeServer therefore needs its authority to have been made first. Run passes the log path to
 * RunProgram and, on a nonzero result, throws with the log's bytes.
 */
#include "support/TestCertificates.h"

#include "support/ServerProcess.h"
#include "support/TestEnvironment.h"

#include <stdexcept>
#include <vector>

namespace testnet {

namespace {

class CCertificateMaker
{
public:
    CCertificateMaker()
        : m_folder(testenv::MakeTempFolder("certificates"))
        , m_log(m_folder + "/openssl.log")
    {
    }

    std::string Path(const std::string& name) const { return m_folder + "/" + name; }

    // A self-signed CA.
    void MakeAuthority(const std::string& name)
    {
        // -nodes leaves the key unencrypted so later runs need no passphrase; the critical CA and
        // keyCertSign extensions let the certificate act as an issuer.
        Run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
            "-nodes", "-keyout", Path(name + ".key"), "-out", Path(name + ".crt"), "-days", "3650",
            "-subj", "/CN=Quibel " + name, "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
        // "openssl ca" needs an index database and a serial file; the config points at both, and
        // "policy = any" asks only for a supplied commonName.
        testenv::WriteFileBytes(Path(name + ".index"), "");
        testenv::WriteFileBytes(Path(name + ".serial"), "1000\n");
        testenv::WriteFileBytes(Path(name + ".cnf"),
            "[ca]\ndefault_ca = test\n[test]\ndatabase = " + Path(name + ".index")
                + "\nnew_certs_dir = " + m_folder + "\nserial = " + Path(name + ".serial")
                + "\ndefault_md = sha256\npolicy = any\nunique_subject = no\n"
                  "[any]\ncommonName = supplied\n");
    }

    // A server certificate for `names` (subjectAltName entries) signed by
    // the authority, valid from `start` to `end` (openssl's YYYYMMDDHHMMSSZ).
    CertificateFiles MakeServer(const std::string& name, const std::string& authority,
        const std::string& names, const std::string& start, const std::string& end)
    {
        Run({"openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
            "-nodes", "-keyout", Path(name + ".key"), "-out", Path(name + ".csr"), "-subj",
            "/CN=" + name});
        testenv::WriteFileBytes(Path(name + ".ext"),
            "basicConstraints = CA:FALSE\nsubjectAltName = " + names
                + "\nextendedKeyUsage = serverAuth\n");
        // Signing through "openssl ca" rather than "req -x509" is what allows explicit -startdate
        // and -enddate, so one authority can issue both current and expired certificates.
        Run({"openssl", "ca", "-batch", "-notext", "-config", Path(authority + ".cnf"), "-cert",
            Path(authority + ".crt"), "-keyfile", Path(authority + ".key"), "-in",
            Path(name + ".csr"), "-out", Path(name + ".crt"), "-startdate", start, "-enddate", end,
            "-extfile", Path(name + ".ext")});
        return CertificateFiles {Path(name + ".crt"), Path(name + ".key")};
    }

private:
    void Run(const std::vector<std::string>& arguments)
    {
        if (RunProgram(arguments, m_log) != 0)
            throw std::runtime_error("openssl failed: " + testenv::ReadFileBytes(m_log));
    }

    std::string m_folder;
    std::string m_log;
};

TestCertificates Make()
{
    CCertificateMaker maker;
    maker.MakeAuthority("test-ca");
    maker.MakeAuthority("unknown-ca");
    // Every server certificate except wrong-name names both the loopback address and localhost, so
    // only the intended fault differs between them.
    const std::string here = "IP:127.0.0.1,DNS:localhost";
    const std::string from = "20200101000000Z";
    const std::string until = "20991231000000Z";
    TestCertificates certificates;
    certificates.authority = maker.Path("test-ca.crt");
    certificates.valid = maker.MakeServer("valid", "test-ca", here, from, until);
    certificates.expired = maker.MakeServer("expired", "test-ca", here, from, "20210101000000Z");
    certificates.wrongName
        = maker.MakeServer("wrong-name", "test-ca", "DNS:wrong.example", from, until);
    // unknown-ca's certificate is never put into the result, so a client that trusts only
    // `authority` cannot verify this chain.
    certificates.unknownAuthority
        = maker.MakeServer("unknown-authority", "unknown-ca", here, from, until);
    return certificates;
}

} // namespace

const TestCertificates& GetTestCertificates()
{
    // A function-local static is made once, on first call; if Make throws, initialization is not
    // completed, so the next call tries again.
    static const TestCertificates certificates = Make();
    return certificates;
}

} // namespace testnet
