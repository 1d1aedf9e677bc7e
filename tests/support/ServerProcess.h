// The outside servers of the network tests, started on 127.0.0.1 at free
// ports and ended by their destructors: Debian's pyftpdlib FTP server and
// tinyproxy. Also the program runner that makes the test certificates.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace testnet {

// A program started with its output appended to a log file; the destructor
// ends it (SIGTERM, then SIGKILL) and reaps it.
class CServerProcess
{
public:
    CServerProcess() = default;
    ~CServerProcess();
    CServerProcess(const CServerProcess&) = delete;
    CServerProcess& operator=(const CServerProcess&) = delete;

    // False when the program cannot be started.
    bool Start(const std::vector<std::string>& arguments, const std::string& logFile);
    bool IsRunning();
    void Stop();

private:
    int m_pid = 0;
};

// Runs a program to its end with its output in `logFile`; its exit code, or
// -1 when it could not start or did not end within `timeout` (it is killed).
int RunProgram(const std::vector<std::string>& arguments, const std::string& logFile,
    std::chrono::milliseconds timeout = std::chrono::seconds(30));

// A port on 127.0.0.1 that was free a moment ago.
int FreeLoopbackPort();

// pyftpdlib serving `root`. With a user, only that user and password log in
// (the password checked); `anonymous` also lets anonymous users in (named
// "anonymous" or "ftp", with any password); `dos` gives listings in the DOS
// form of Windows servers.
class FtpTestServer
{
public:
    struct Options
    {
        std::string user;
        std::string password;
        bool anonymous = false;
        bool dos = false;
    };

    FtpTestServer(const std::string& root, const Options& options);
    int Port() const { return m_port; }

private:
    CServerProcess m_process;
    int m_port = 0;
};

// An FTP server whose every folder listing goes on without end, naming
// entry1.txt, entry2.txt, ...: as fast as the client reads (Flood) or one
// byte a second (Trickle); or whose greeting never ends, as fast as the
// client reads: "220-" lines for ever (EndlessBanner) or one line that never
// ends (EndlessBannerLine). Any user and password log in.
class HostileFtpServer
{
public:
    enum class Mode
    {
        Flood,
        Trickle,
        EndlessBanner,
        EndlessBannerLine,
    };

    explicit HostileFtpServer(Mode mode);
    int Port() const { return m_port; }

private:
    CServerProcess m_process;
    int m_port = 0;
};

// tinyproxy accepting clients from 127.0.0.1.
class ProxyTestServer
{
public:
    ProxyTestServer();
    int Port() const { return m_port; }

private:
    CServerProcess m_process;
    int m_port = 0;
};

// Points every proxy variable libcurl knows at a port where nothing listens
// and tells it to bypass nothing, for as long as it lives: a request that
// read them would fail or change its way.
class CHostileProxyEnvironment
{
public:
    CHostileProxyEnvironment();
    ~CHostileProxyEnvironment();
    CHostileProxyEnvironment(const CHostileProxyEnvironment&) = delete;
    CHostileProxyEnvironment& operator=(const CHostileProxyEnvironment&) = delete;
};

} // namespace testnet
