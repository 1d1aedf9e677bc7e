// The published windows of this process and of the user's other processes:
// naming each window's socket in the per-user folder by when it was
// published, publishing and withdrawing a window, and listing the windows
// that are there while removing what dead processes left behind. Serving a
// window is WindowEndpoint's, reaching another process's EndpointWindow's,
// the limits EndpointUsage's and the folder IpcFolder's.
#include "platform/ipc/WindowEndpoints.h"

#include "platform/errors/WinError.h"
#include "platform/ipc/EndpointWindow.h"
#include "platform/ipc/LocalSocket.h"
#include "platform/ipc/WindowEndpoint.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/window/Wnd.h"

#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <map>
#include <mutex>
#include <signal.h>
#include <unistd.h>

using namespace quibel_platform;

namespace {

std::string EndpointName(HWND window)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    auto stamp = static_cast<unsigned long long>(now.tv_sec) * 1000000000ull
        + static_cast<unsigned long long>(now.tv_nsec);
    char name[96];
    std::snprintf(name, sizeof name, "%016llx.%d.%llx.sock", stamp, static_cast<int>(getpid()),
        static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
    return name;
}

// The process id and window handle an endpoint's name carries; `ending`
// is ".sock", or ".bind" while the socket is being set up.
bool ParseEndpointName(
    const std::string& name, int* pid, std::uintptr_t* window, const char* ending = ".sock")
{
    unsigned long long stamp = 0;
    unsigned long long value = 0;
    int consumed = 0;
    if (std::sscanf(name.c_str(), "%16llx.%d.%llx%n", &stamp, pid, &value, &consumed) != 3
        || name.compare(static_cast<std::size_t>(consumed), std::string::npos, ending) != 0)
        return false;
    *window = static_cast<std::uintptr_t>(value);
    return true;
}

std::mutex g_endpointMutex;
std::map<HWND, QPointer<CWindowEndpoint>> g_endpoints;

} // namespace

BOOL PublishWindow(HWND window)
{
    std::string folder = GetIpcFolder();
    if (folder.empty() || !IsWindow(window) || !CWnd::FromHandle(window)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(g_endpointMutex);
    if (g_endpoints[window])
        return TRUE;
    auto* endpoint = new CWindowEndpoint(window, folder + "/" + EndpointName(window));
    if (!endpoint->Listen()) {
        delete endpoint;
        g_endpoints.erase(window);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    g_endpoints[window] = endpoint;
    return TRUE;
}

void WithdrawWindow(HWND window)
{
    QPointer<CWindowEndpoint> endpoint;
    {
        std::lock_guard<std::mutex> lock(g_endpointMutex);
        auto found = g_endpoints.find(window);
        if (found == g_endpoints.end())
            return;
        endpoint = found->second;
        g_endpoints.erase(found);
    }
    if (endpoint)
        endpoint->Withdraw();
}

std::vector<HWND> EnumerateWindowEndpoints()
{
    std::vector<HWND> windows;
    std::string folder = GetIpcFolder();
    if (folder.empty())
        return windows;
    std::vector<std::string> names;
    std::vector<std::string> bindings;
    auto endsWith = [](const std::string& name, const char* ending) {
        const std::size_t length = std::strlen(ending);
        return name.size() > length && name.compare(name.size() - length, length, ending) == 0;
    };
    if (DIR* directory = opendir(folder.c_str())) {
        while (dirent* entry = readdir(directory)) {
            std::string name = entry->d_name;
            if (endsWith(name, ".sock"))
                names.push_back(name);
            else if (endsWith(name, ".bind"))
                bindings.push_back(name);
        }
        closedir(directory);
    }
    // A process that died between binding its socket and publishing it
    // left the binding behind; a living one's is still on its way.
    for (const std::string& name : bindings) {
        int pid = 0;
        std::uintptr_t value = 0;
        if (ParseEndpointName(name, &pid, &value, ".bind") && pid > 0
            && pid != static_cast<int>(getpid()) && kill(pid, 0) != 0 && errno == ESRCH)
            unlink((folder + "/" + name).c_str());
    }
    // The names start with the time of publishing, in fixed-width hex.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        int pid = 0;
        std::uintptr_t value = 0;
        std::string path = folder + "/" + name;
        if (!ParseEndpointName(name, &pid, &value))
            continue;
        if (pid == static_cast<int>(getpid())) {
            HWND own = reinterpret_cast<HWND>(value);
            bool live = false;
            {
                std::lock_guard<std::mutex> lock(g_endpointMutex);
                live = g_endpoints.count(own) && g_endpoints[own] && IsWindow(own);
            }
            if (live) {
                windows.push_back(own);
            } else {
                WithdrawWindow(own);
                unlink(path.c_str());
            }
            continue;
        }
        CLocalSocket probe;
        DWORD error = ConnectEndpoint(probe, path, std::chrono::steady_clock::now());
        if (error == ERROR_INVALID_WINDOW_HANDLE) {
            // Nobody listens: the process that published it is gone.
            unlink(path.c_str());
            continue;
        }
        // Another user's, or a hung process's that takes no connection.
        if (error != 0)
            continue;
        windows.push_back(EndpointWindowHandle(path, name, pid));
    }
    return windows;
}
