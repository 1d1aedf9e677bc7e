// The benchmarks' site server (bench_site_server, beside the benchmark) in a
// process of its own: started with a site, a latency and a handshake time,
// asked how many requests and connections it has had, and ended when the
// object goes (its standard input closes).
#pragma once

#include "BenchSites.h"
#include "platform/inet/WinInet.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

class CSiteServerProcess
{
public:
    // `site` is "links" or "pages"; false when the server did not start.
    bool Start(const std::string& site, int latencyMs, int handshakeMs)
    {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        const std::string program = BesideThisProgram("bench_site_server");
        const std::string latency = std::to_string(latencyMs);
        const std::string handshake = std::to_string(handshakeMs);
        std::vector<char*> arguments
            = {const_cast<char*>(program.c_str()), const_cast<char*>(site.c_str()),
                const_cast<char*>(latency.c_str()), const_cast<char*>(handshake.c_str()), nullptr};
        const int spawned
            = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, arguments.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        m_input = input[1];
        if (spawned != 0) {
            m_pid = 0;
            ::close(output[0]);
            return false;
        }
        std::string line;
        char c;
        while (::read(output[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(output[0]);
        m_port = std::atoi(line.c_str());
        return m_port > 0;
    }

    ~CSiteServerProcess()
    {
        if (m_input >= 0)
            ::close(m_input);
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    // The requests and connections the server has had so far; false when
    // it cannot tell.
    bool Stats(long& requests, long& connections) const
    {
        HINTERNET session = InternetOpenA("", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
        HINTERNET connection = InternetConnectA(session, "127.0.0.1",
            static_cast<INTERNET_PORT>(m_port), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
        HINTERNET request = HttpOpenRequestA(
            connection, "GET", benchsite::kStatsPath, nullptr, nullptr, nullptr, 0, 0);
        std::string text;
        if (request && HttpSendRequestA(request, nullptr, 0, nullptr, 0)) {
            char buffer[256];
            DWORD read = 0;
            while (InternetReadFile(request, buffer, sizeof buffer, &read) && read > 0)
                text.append(buffer, read);
        }
        InternetCloseHandle(session);
        return std::sscanf(text.c_str(), "%ld %ld", &requests, &connections) == 2;
    }

private:
    static std::string BesideThisProgram(const char* name)
    {
        char path[PATH_MAX] = {};
        const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
        std::string folder(path, length > 0 ? static_cast<std::size_t>(length) : 0);
        folder.erase(folder.rfind('/') + 1);
        return folder + name;
    }

    pid_t m_pid = 0;
    int m_input = -1;
    int m_port = 0;
};

} // namespace bench
