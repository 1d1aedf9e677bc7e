// Windows that other processes of the same user can reach: the program's
// top-level windows publish a local socket each in the per-user folder
// (GetIpcFolder), through which other processes send them messages, raise
// and restore them and ask whether they are minimised. Both ends check that
// the peer runs as the same user (SO_PEERCRED); the folder is made 0700 and
// used only when it is a real folder of this user that nobody else may enter.
//
// Only the messages a process admits (ChangeWindowMessageFilter) cross from
// another process, since a number sent from outside must never be taken
// for a pointer. WM_COPYDATA carries its block: the receiver copies it,
// answers at once (TRUE) and hands it to the window from a posted call, so
// a sender never waits while the receiver shows a message box; the block is
// read only up to its stated length.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct COPYDATASTRUCT
{
    ULONG_PTR dwData;
    DWORD cbData;
    LPVOID lpData;
};
using PCOPYDATASTRUCT = COPYDATASTRUCT*;

// A WM_COPYDATA block larger than this is refused by sender and receiver.
constexpr DWORD kMaximumCopyDataSize = 64u << 20;

// What the published windows of this process take from other processes at
// once, so that a peer that connects without end, sends nothing or sends a
// request a byte at a time cannot use up the program's descriptors, memory
// or attention. A connection over a limit, and a request whose block would
// pass the byte limit, is answered ERROR_BUSY and closed; one that is idle
// or unfinished too long is closed without an answer.
struct WindowEndpointLimits
{
    int connectionsPerPeer = 16; // open connections of one process
    int connections = 64; // open connections of all processes together
    DWORD idleTimeout = 10000; // milliseconds without a byte of the request
    DWORD requestTimeout = 30000; // milliseconds from connecting to the whole request
    std::size_t bufferedBytes = kMaximumCopyDataSize; // blocks being received, together
};
WindowEndpointLimits GetWindowEndpointLimits();
// Tests tighten the limits.
void SetWindowEndpointLimits(const WindowEndpointLimits& limits);

constexpr DWORD MSGFLT_ADD = 1;
constexpr DWORD MSGFLT_REMOVE = 2;
// Admits (or no longer admits) a message from other processes.
BOOL ChangeWindowMessageFilter(UINT message, DWORD flag);

// The per-user folder in the file system's form: $XDG_RUNTIME_DIR/Dorvane,
// else /tmp/Dorvane-<uid>; when another user holds that name, the user's own
// $XDG_CACHE_HOME/Dorvane/ipc-<host>. Empty when neither can be made or is
// safe to use.
std::string GetIpcFolder();

// Publishes a window of this process, served on the calling thread, which
// must be the window's (FALSE when the folder or the socket cannot be made).
// Its socket shows in the folder only once it takes connections. Destroying
// the window withdraws it.
BOOL PublishWindow(HWND window);
// For tests: called while a window is being published, once its socket is
// bound and before it takes connections. Returns the hook it replaces.
using EndpointBindHook = std::function<void()>;
EndpointBindHook SetEndpointBindHookForTesting(EndpointBindHook hook);
void WithdrawWindow(HWND window);

// The published windows of this user in the order they were published: this
// process's own as their handles, other processes' as handles that reach
// them over their sockets. Endpoints of processes that are gone are removed;
// endpoints of another user are left out.
std::vector<HWND> EnumerateWindowEndpoints();
