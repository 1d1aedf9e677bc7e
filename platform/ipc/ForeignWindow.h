// Internal to the platform library: handles of windows outside this process,
// the main windows of other editors (reached over their local sockets) and
// other programs' X11 windows. The window calls of platform/window/Wnd.h and
// platform/ui look them up here when a handle is not one of this process's.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <memory>
#include <string>

namespace quibel_platform {

class CForeignWindow
{
public:
    virtual ~CForeignWindow() = default;

    // Equal keys name the same window and so give the same handle.
    virtual std::string Key() const = 0;
    virtual bool IsAlive() = 0;
    virtual DWORD ProcessId() const = 0;
    virtual CString ClassName() const = 0;
    // False with the error set when the message was not handled within the
    // time-out (ERROR_TIMEOUT) or cannot reach the window.
    virtual bool Send(UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout, LRESULT* result)
        = 0;
    virtual bool Post(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual bool Show(int showCommand) = 0;
    virtual bool IsIconic() = 0;
    virtual bool SetForeground() = 0;
    virtual bool SetFocus() = 0;
    virtual CString GetText() = 0;
};

// The handle of the window (the one handed out before for the same key).
// Foreign handles are odd values, so they never meet this process's even ones.
HWND ForeignWindowHandle(const std::shared_ptr<CForeignWindow>& window);
// Null when the handle is no foreign window.
std::shared_ptr<CForeignWindow> FindForeignWindow(HWND window);

} // namespace quibel_platform
