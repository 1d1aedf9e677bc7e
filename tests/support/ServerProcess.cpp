/*
 * Starts helper programs with posix_spawnp, stdin from /dev/null and stdout and stderr appended to
 * a log, and keeps each by pid in a CServerProcess that reaps it when checked and stops it with
 * SIGTERM, then SIGKILL after five seconds. Every wait goes through PumpUntil, so the test's event
 * loop keeps running meanwhile. The FTP servers signal readiness by writing their port into a file
 * they were given, while tinyproxy gets a port from FreeLoopbackPort and counts as up once a
 * connect to it succeeds. CHostileProxyEnvironment sets the proxy variables when made and unsets
 * them when destroyed.
 */
#include "support/ServerProcess.h"

#include "support/EventPump.h"
#include "support/TestEnvironment.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace testnet {

namespace {

// Returns the child's pid, or 0 when posix_spawnp fails; argv[0] is searched on PATH. The file
// actions run in order, so descriptor 1 is already the log when it is copied to 2, and stderr
// lands in the same file.
int Spawn(const std::vector<std::string>& arguments, const std::string& logFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(
        &actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? pid : 0;
}

// True once the process has ended (it is then reaped).
bool Reaped(int pid, int* status = nullptr)
{
    int value = 0;
    if (::waitpid(pid, &value, WNOHANG) != pid)
        return false;
    if (status)
        *status = value;
    return true;
}

bool CanConnect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected
        = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// How long a server may take to come up: Python loading pyftpdlib on a
// busy two-core machine running eight test programs has taken over ten
// seconds. Only a server that fails reaches it.
constexpr int kStartMilliseconds = 60000;

bool FileExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The test program's pid in the name keeps logs of programs running at once apart, e.g.
// "ftp-4312.log" under the run folder.
std::string ServerLog(const std::string& name)
{
    return testenv::RunFolder() + "/" + name + "-" + std::to_string(::getpid()) + ".log";
}

} // namespace

CServerProcess::~CServerProcess()
{
    Stop();
}

bool CServerProcess::Start(const std::vector<std::string>& arguments, const std::string& logFile)
{
    // Stopping first means a second Start never leaves the earlier process running untracked.
    Stop();
    m_pid = Spawn(arguments, logFile);
    return m_pid > 0;
}

bool CServerProcess::IsRunning()
{
    // Clearing the pid once reaped makes a later Stop do nothing, so no signal goes to a pid the
    // system may have reused.
    if (m_pid > 0 && Reaped(m_pid))
        m_pid = 0;
    return m_pid > 0;
}

void CServerProcess::Stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    if (!testenv::PumpUntil([this] { return Reaped(m_pid); }, 5000)) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    m_pid = 0;
}

int RunProgram(const std::vector<std::string>& arguments, const std::string& logFile,
    std::chrono::milliseconds timeout)
{
    const int pid = Spawn(arguments, logFile);
    if (pid <= 0)
        return -1;
    int status = 0;
    // `status` is filled only by the Reaped call that saw the exit; a program ended by a signal
    // fails WIFEXITED and also yields -1.
    if (!testenv::PumpUntil(
            [&] { return Reaped(pid, &status); }, static_cast<int>(timeout.count()))) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Binding to port 0 lets the kernel pick a free port, read back with getsockname; closing the
// socket frees it again, so another program may take it before the caller binds. Returns 0 when
// bind or getsockname fails.
int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

FtpTestServer::FtpTestServer(const std::string& root, const Options& options)
{
    const std::string portFile = testenv::MakeTempFolder("ftp-port") + "/port";
    // Debian's Python: its packages are not those of another python3 on PATH.
    std::vector<std::string> arguments
        = {"/usr/bin/python3", QUIBEL_FTP_SERVER_SCRIPT, root, portFile};
    if (!options.user.empty())
        arguments.insert(arguments.end(), {"--user", options.user, "--password", options.password});
    if (options.anonymous)
        arguments.push_back("--anonymous");
    if (options.dos)
        arguments.push_back("--dos");
    const std::string log = ServerLog("ftp");
    if (!m_process.Start(arguments, log))
        throw std::runtime_error("cannot start the FTP server");
    // The wait also ends when the server exits early; the second FileExists check tells that case
    // apart and throws with the log's text.
    if (!testenv::PumpUntil(
            [&] { return FileExists(portFile) || !m_process.IsRunning(); }, kStartMilliseconds)
        || !FileExists(portFile))
        throw std::runtime_error("the FTP server did not start: " + testenv::ReadFileBytes(log));
    // The port file's text is parsed with atoi, so text that is not a number gives port 0.
    m_port = std::atoi(testenv::ReadFileBytes(portFile).c_str());
}

HostileFtpServer::HostileFtpServer(Mode mode)
{
    const std::string portFile = testenv::MakeTempFolder("ftp-port") + "/port";
    const std::string log = ServerLog("hostile-ftp");
    // Indexed by the Mode value, so this order must match the enum: Flood is 0 and maps to
    // "flood".
    const char* const modes[] = {"flood", "trickle", "banner", "banner-line"};
    if (!m_process.Start({"/usr/bin/python3", QUIBEL_HOSTILE_FTP_SERVER_SCRIPT, portFile,
                             modes[static_cast<int>(mode)]},
            log))
        throw std::runtime_error("cannot start the hostile FTP server");
    if (!testenv::PumpUntil(
            [&] { return FileExists(portFile) || !m_process.IsRunning(); }, kStartMilliseconds)
        || !FileExists(portFile))
        throw std::runtime_error(
            "the hostile FTP server did not start: " + testenv::ReadFileBytes(log));
    m_port = std::atoi(testenv::ReadFileBytes(portFile).c_str());
}

ProxyTestServer::ProxyTestServer()
{
    const std::string folder = testenv::MakeTempFolder("proxy");
    const std::string log = ServerLog("tinyproxy");
    // The port is chosen before tinyproxy binds it: another program may take
    // it in between, so a start that fails is tried again on another port.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = FreeLoopbackPort();
        const std::string config = folder + "/tinyproxy.conf";
        testenv::WriteFileBytes(config,
            "Port " + std::to_string(m_port) + "\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\n");
        if (!m_process.Start({"tinyproxy", "-d", "-c", config}, log))
            throw std::runtime_error("cannot start tinyproxy");
        // Success needs tinyproxy still running: if it died while another program answered on the
        // port, CanConnect alone would be true, and the attempt is retried.
        if (testenv::PumpUntil(
                [&] { return CanConnect(m_port) || !m_process.IsRunning(); }, kStartMilliseconds)
            && m_process.IsRunning())
            return;
        // Five failed attempts fall through to the throw below, which carries the shared log.
        m_process.Stop();
    }
    throw std::runtime_error("tinyproxy did not start: " + testenv::ReadFileBytes(log));
}

namespace {

// Both spellings are set, since programs read the lower-case or the upper-case form.
constexpr const char* kProxyVariables[]
    = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};

} // namespace

CHostileProxyEnvironment::CHostileProxyEnvironment()
{
    // The port was free a moment ago, so a request sent through this proxy finds nothing listening
    // there.
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort());
    for (const char* name : kProxyVariables)
        setenv(name, nowhere.c_str(), 1);
    setenv("no_proxy", "*", 1);
    setenv("NO_PROXY", "*", 1);
}

CHostileProxyEnvironment::~CHostileProxyEnvironment()
{
    // Each variable is removed outright; whatever it held before construction is not put back.
    for (const char* name : kProxyVariables)
        unsetenv(name);
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
}

} // namespace testnet
