// Internal to the network layer: the session object and the entry points of
// the HTTP and FTP halves that the generic calls hand over to.
#pragma once

#include "platform/inet/InternetHandle.h"
#include "platform/inet/WinInet.h"

#include <memory>
#include <string>
#include <vector>

namespace quibel_inet {

class CSessionObject : public CInternetObject
{
public:
    CSessionObject(std::string agent, bool useProxy, std::string proxy, std::string bypass);

    const std::string& Agent() const { return m_agent; }
    // The proxy URL for a request to `host`; empty when it goes direct.
    std::string ProxyFor(const std::string& host) const;

private:
    std::string m_agent;
    bool m_useProxy;
    std::string m_proxy;
    std::vector<std::string> m_bypass;
};

// The trusted certificates that tests put in place of the system's; empty
// for the system's.
std::string TrustedCertificatesFile();

// The two services of InternetConnectA.
HINTERNET ConnectHttpServer(const std::shared_ptr<CSessionObject>& session, HINTERNET sessionHandle,
    const std::string& host, INTERNET_PORT port, const char* userName, const char* password,
    DWORD flags);
HINTERNET ConnectFtpServer(const std::shared_ptr<CSessionObject>& session, HINTERNET sessionHandle,
    const std::string& host, INTERNET_PORT port, const char* userName, const char* password);

// InternetReadFile on an HTTP request handle.
BOOL ReadHttpBody(HINTERNET request, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead);

} // namespace quibel_inet
