// Another process's published window: each call a connection to its socket
// with one request and its reply, within a deadline, and a WM_COPYDATA
// block sent as its bytes, never as the pointer. The window's own process
// serves it (WindowEndpoint); WindowEndpoints finds it.
#include "platform/ipc/EndpointWindow.h"

#include "platform/errors/WinError.h"
#include "platform/ipc/ForeignWindow.h"
#include "platform/ipc/WindowEndpoints.h"
#include "platform/ipc/WindowWire.h"
#include "platform/window/WinMessages.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>

namespace quibel_platform {

namespace {

// SendMessage without a time-out still gives up on a hung process.
constexpr DWORD kLongestWait = 60000;

// Another process's published window.
class CEndpointWindow : public CForeignWindow
{
public:
    // `path` is the socket to connect to. `name` is the key that gives one handle per published
    // window. `pid` is what ProcessId reports.
    CEndpointWindow(std::string path, std::string name, int pid)
        : m_path(std::move(path))
        , m_name(std::move(name))
        , m_pid(pid)
    {
    }

    std::string Key() const override { return m_name; }
    DWORD ProcessId() const override { return static_cast<DWORD>(m_pid); }
    // Fixed, whatever the other process's window really is.
    CString ClassName() const override { return CString("Afx:Frame"); }
    // A process too busy to take the connection is still there.
    bool IsAlive() override
    {
        CLocalSocket connection;
        // A deadline of now connects without waiting, so a full accept queue gives ERROR_TIMEOUT
        // at once and counts as alive. A missing or refusing socket, or a peer of another user,
        // counts as gone.
        DWORD error = ConnectEndpoint(connection, m_path, std::chrono::steady_clock::now());
        return error == 0 || error == ERROR_TIMEOUT;
    }
    bool Send(UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout, LRESULT* result) override
    {
        return Request(WindowRequestKind::Send, message, wParam, lParam, timeout, result, nullptr);
    }
    bool Post(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        LRESULT result = 0;
        // Post waits up to 5 seconds for the other end's reply, just as Send does, and drops the
        // result.
        return Request(WindowRequestKind::Post, message, wParam, lParam, 5000, &result, nullptr);
    }
    bool Show(int showCommand) override
    {
        LRESULT result = 0;
        // True only when the request got through and the other end answered non-zero.
        return Request(WindowRequestKind::Show, 0, static_cast<WPARAM>(showCommand), 0, 5000,
                   &result, nullptr)
            && result;
    }
    bool IsIconic() override
    {
        LRESULT result = 0;
        return Request(WindowRequestKind::IsIconic, 0, 0, 0, 5000, &result, nullptr) && result;
    }
    bool SetForeground() override
    {
        LRESULT result = 0;
        return Request(WindowRequestKind::SetForeground, 0, 0, 0, 5000, &result, nullptr) && result;
    }
    // Focus goes the same way as bringing the window to the front.
    bool SetFocus() override { return SetForeground(); }
    CString GetText() override
    {
        LRESULT result = 0;
        CString text;
        // A failure leaves the text empty, but text that came with a failing status is still
        // returned.
        Request(WindowRequestKind::GetText, 0, 0, 0, 5000, &result, &text);
        return text;
    }

private:
    bool Request(WindowRequestKind kind, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout,
        LRESULT* result, CString* text)
    {
        // Time-outs above kLongestWait are cut to it, so 0xFFFFFFFF waits 60 s. The one deadline
        // covers connecting, writing and reading, so the whole call ends by it.
        auto deadline = std::chrono::steady_clock::now()
            + std::chrono::milliseconds(std::min(timeout, kLongestWait));
        WindowRequestHeader header = MakeWindowRequest(kind, message);
        header.wParam = wParam;
        header.lParam = lParam;
        const char* payload = nullptr;
        if (message == WM_COPYDATA
            && (kind == WindowRequestKind::Send || kind == WindowRequestKind::Post)) {
            // The block is the sender's; only it crosses, never the pointer.
            const auto* block = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            // A null block, a byte count without a pointer, or more than kMaximumCopyDataSize is
            // refused before any connection. An empty block with a null pointer passes and sends
            // no payload.
            if (!block || (block->cbData && !block->lpData)
                || block->cbData > kMaximumCopyDataSize) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return false;
            }
            header.dataTag = block->dwData;
            header.payloadLength = block->cbData;
            // Zeroed so the sender's address never reaches the other process; the dwData tag and
            // the cbData bytes follow the header instead.
            header.lParam = 0;
            payload = static_cast<const char*>(block->lpData);
        }
        CLocalSocket connection;
        if (DWORD error = ConnectEndpoint(connection, m_path, deadline)) {
            SetLastError(error);
            return false;
        }
        WindowReplyHeader reply {};
        // The header, then the block, then the fixed reply header are all sent or read against the
        // same deadline. A short write or read, or a reply without the magic, is ERROR_TIMEOUT
        // when the deadline ran out and otherwise a window that is gone.
        if (!connection.WriteAll(&header, sizeof header, deadline)
            || (header.payloadLength
                && !connection.WriteAll(payload, header.payloadLength, deadline))
            || !connection.ReadAll(&reply, sizeof reply, deadline)
            || std::memcmp(reply.magic, kWindowReplyMagic, 4) != 0) {
            SetLastError(connection.TimedOut() ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        if (reply.textLength > 0) {
            // A reply text over 4096 bytes is refused without being read.
            if (reply.textLength > 4096) {
                SetLastError(ERROR_INVALID_DATA);
                return false;
            }
            // The text is taken before the status is checked, so GetText gets it even when the
            // status reports an error.
            std::string bytes(reply.textLength, '\0');
            if (!connection.ReadAll(bytes.data(), bytes.size(), deadline)) {
                SetLastError(ERROR_INVALID_DATA);
                return false;
            }
            if (text)
                *text = bytes;
        }
        // A non-zero status is the other end's error code, set as this thread's last error.
        if (reply.status != 0) {
            SetLastError(reply.status);
            return false;
        }
        *result = static_cast<LRESULT>(reply.result);
        return true;
    }

    std::string m_path;
    std::string m_name;
    int m_pid;
};

} // namespace

DWORD ConnectEndpoint(CLocalSocket& connection, const std::string& path, Deadline deadline)
{
    const DWORD error = connection.Connect(path, deadline);
    // ERROR_FILE_NOT_FOUND means no socket file or no listener on it; to callers that is a window
    // that no longer exists. Other errors, such as ERROR_TIMEOUT or ERROR_ACCESS_DENIED, pass
    // through unchanged.
    return error == ERROR_FILE_NOT_FOUND ? ERROR_INVALID_WINDOW_HANDLE : error;
}

HWND EndpointWindowHandle(std::string path, std::string name, int pid)
{
    // A name seen before gives back the handle handed out then, now backed by this new object.
    return ForeignWindowHandle(
        std::make_shared<CEndpointWindow>(std::move(path), std::move(name), pid));
}

} // namespace quibel_platform
