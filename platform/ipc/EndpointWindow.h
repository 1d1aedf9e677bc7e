// Internal to the platform library: reaching another process's published
// window over its socket, as a window handle that sends, posts, shows and
// asks as the handle of a window of this process does. Serving the other
// end is WindowEndpoint's; finding the windows is WindowEndpoints'.
#pragma once

#include "platform/WinTypes.h"
#include "platform/ipc/LocalSocket.h"

#include <string>

namespace quibel_platform {

// Connects to an endpoint; nobody listening there means that its window is
// gone. A deadline already passed asks without waiting.
DWORD ConnectEndpoint(CLocalSocket& connection, const std::string& path, Deadline deadline);

// A handle for the window published at `path` (its socket's name `name`) by
// the process `pid`.
HWND EndpointWindowHandle(std::string path, std::string name, int pid);

} // namespace quibel_platform
