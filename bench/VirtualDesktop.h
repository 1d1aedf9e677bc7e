// A desktop of a benchmark's own, for starts of the editor as a user's
// desktop starts it: a virtual X server (Xvfb) with its own cookie and,
// when it is installed, the window manager the desktop tests use (fluxbox,
// as tests/program_wm/run_on_desktop.sh starts it). Made once, ended with
// the object.
#pragma once

#include "BenchSupport.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

class CVirtualDesktop
{
public:
    CVirtualDesktop()
        : m_folder(MakeFolder())
    {
        // Three tries, each a fresh server on another display: one that ends
        // as this one starts on the display it left may take the new
        // server's socket with it.
        for (int tries = 0; tries < 3 && m_display.empty(); ++tries) {
            if (StartServer() && !Reached())
                StopServer();
        }
        if (!m_display.empty())
            StartWindowManager();
    }
    ~CVirtualDesktop()
    {
        if (m_manager > 0) {
            kill(m_manager, SIGTERM);
            waitpid(m_manager, nullptr, 0);
        }
        StopServer();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    CVirtualDesktop(const CVirtualDesktop&) = delete;
    CVirtualDesktop& operator=(const CVirtualDesktop&) = delete;

    // ":N"; empty when the server did not start.
    const std::string& DisplayName() const { return m_display; }
    // The client's cookie file.
    std::string Authority() const { return m_folder + "/client.auth"; }
    bool HasWindowManager() const { return m_managed; }

private:
    // Runs the program found in PATH with the arguments and the environment
    // entries added; its pid, or -1.
    static pid_t Spawn(const std::vector<std::string>& arguments,
        const std::vector<std::string>& added = {}, int keptDescriptor = -1)
    {
        auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
        std::vector<std::string> entries = added;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            bool replaced = false;
            for (const std::string& other : added)
                replaced = replaced || nameOf(other) == nameOf(text);
            if (!replaced)
                entries.push_back(text);
        }
        std::vector<char*> envp;
        for (std::string& entry : entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<std::string> copies = arguments;
        std::vector<char*> argv;
        for (std::string& argument : copies)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        posix_spawn_file_actions_adddup2(&actions, quiet, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, quiet, STDERR_FILENO);
        if (keptDescriptor >= 0)
            posix_spawn_file_actions_adddup2(&actions, keptDescriptor, keptDescriptor);
        pid_t child = -1;
        if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            child = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(quiet);
        return child;
    }

    static bool RunToEnd(const std::vector<std::string>& arguments)
    {
        const pid_t child = Spawn(arguments);
        int status = 0;
        return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)
            && WEXITSTATUS(status) == 0;
    }

    bool StartServer()
    {
        // A cookie of the desktop's own: no other program reaches it.
        std::ifstream random("/dev/urandom", std::ios::binary);
        unsigned char bytes[16] = {};
        random.read(reinterpret_cast<char*>(bytes), sizeof bytes);
        std::string cookie;
        for (unsigned char byte : bytes) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", byte);
            cookie += hex;
        }
        const std::string serverAuth = m_folder + "/server.auth";
        if (!RunToEnd({"xauth", "-q", "-f", serverAuth, "add", ":0", ".", cookie}))
            return false;
        int pipe[2];
        if (pipe2(pipe, O_CLOEXEC) != 0)
            return false;
        // A display number of its own, far from those the tests' servers take
        // from 0 up; the server says on the descriptor when it is ready. The
        // write end is dup2'ed onto itself in the child, which clears its
        // close-on-exec there only.
        const std::string wanted = ":" + std::to_string(400 + (getpid() + 37 * m_tries++) % 500);
        m_server = Spawn({"Xvfb", wanted, "-displayfd", std::to_string(pipe[1]), "-screen", "0",
                             "1400x900x24", "-nolisten", "tcp", "-auth", serverAuth},
            {}, pipe[1]);
        close(pipe[1]);
        std::string number;
        pollfd wait {pipe[0], POLLIN, 0};
        char text[16] = {};
        if (m_server > 0 && poll(&wait, 1, 30000) == 1) {
            const ssize_t got = read(pipe[0], text, sizeof text - 1);
            if (got > 0)
                number.assign(text, static_cast<std::size_t>(got));
        }
        close(pipe[0]);
        while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
            number.pop_back();
        if (number.empty())
            return false;
        const std::string display = ":" + number;
        if (!RunToEnd({"xauth", "-q", "-f", Authority(), "add", display, ".", cookie}))
            return false;
        m_display = display;
        // What this process starts on the desktop, and its own look at it,
        // take the cookie from here.
        setenv("XAUTHORITY", Authority().c_str(), 1);
        return true;
    }

    void StopServer()
    {
        if (m_server > 0) {
            kill(m_server, SIGTERM);
            waitpid(m_server, nullptr, 0);
        }
        m_server = -1;
        m_display.clear();
    }

    // Whether a client reaches the server, within a few seconds.
    bool Reached() const
    {
        for (int tries = 0; tries < 50; ++tries) {
            if (Display* connection = XOpenDisplay(m_display.c_str())) {
                XCloseDisplay(connection);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // Whether the root window names a window manager.
    bool Managed() const
    {
        Display* connection = XOpenDisplay(m_display.c_str());
        if (!connection)
            return false;
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        const bool named = XGetWindowProperty(connection, DefaultRootWindow(connection),
                               XInternAtom(connection, "_NET_SUPPORTING_WM_CHECK", False), 0, 1,
                               False, AnyPropertyType, &type, &format, &count, &left, &data)
                == Success
            && count == 1;
        if (data)
            XFree(data);
        XCloseDisplay(connection);
        return named;
    }

    void StartWindowManager()
    {
        // The toolbar with its tray and one workspace; the wallpaper setter
        // a stand-in, as the real one asks for a wallpaper program.
        mkdir((m_folder + "/home").c_str(), 0700);
        mkdir((m_folder + "/bin").c_str(), 0700);
        std::ofstream(m_folder + "/bin/fbsetbg") << "#!/bin/sh\nexit 0\n";
        chmod((m_folder + "/bin/fbsetbg").c_str(), 0700);
        std::ofstream(m_folder + "/init") << "session.screen0.toolbar.visible: true\n"
                                             "session.screen0.toolbar.tools: iconbar, systemtray, "
                                             "clock\n"
                                             "session.screen0.workspaces: 1\n";
        const char* path = std::getenv("PATH");
        m_manager = Spawn({"fluxbox", "-rc", m_folder + "/init"},
            {"DISPLAY=" + m_display, "XAUTHORITY=" + Authority(), "HOME=" + m_folder + "/home",
                "PATH=" + m_folder + "/bin:" + (path ? path : "/usr/bin:/bin")});
        if (m_manager <= 0)
            return;
        for (int tries = 0; tries < 300 && !m_managed; ++tries) {
            m_managed = Managed();
            if (!m_managed)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    std::string m_folder;
    std::string m_display;
    pid_t m_server = -1;
    int m_tries = 0;
    pid_t m_manager = -1;
    bool m_managed = false;
};

} // namespace bench
