// A published window's endpoint taking one connection from another process
// of the user: the input is every byte the peer sends before it closes its
// side. The endpoint answers a whole request as the wire form says (or
// closes an unfinished one without an answer), hands a WM_COPYDATA block to
// the window exactly as sent, and the window reads the block as the editor's
// main window reads a request.
#include "foundation/StringUtils.h"
#include "model/PropertyList.h"
#include "platform/errors/WinError.h"
#include "platform/ipc/WindowEndpoints.h"
#include "platform/ipc/WindowWire.h"
#include "platform/window/WinMessages.h"
#include "platform/window/Wnd.h"
#include "support/FuzzSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quibel_platform;

namespace {

// A message the window admits from other processes besides WM_COPYDATA, as
// the editor admits the one that finds it; its answer.
constexpr UINT kAdmitted = WM_APP + 1;
constexpr LRESULT kAdmittedAnswer = 1001;
// Long enough for a loaded machine; an endpoint that takes longer holds up
// the window's thread.
constexpr qint64 kPatienceMs = 10000;

struct Received
{
    int copies = 0;
    std::uint64_t tag = 0;
    std::string block;
    int admitted = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class CPublishedWindow : public QWidget, public CWnd
{
public:
    QWidget* GetWindowWidget() const override { return const_cast<CPublishedWindow*>(this); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COPYDATA) {
            const auto* request = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            ++received.copies;
            received.tag = request->dwData;
            received.block.assign(static_cast<const char*>(request->lpData), request->cbData);
            ReadRequest(request);
            return 0;
        }
        if (message == kAdmitted) {
            ++received.admitted;
            received.wParam = wParam;
            received.lParam = lParam;
            return kAdmittedAnswer;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

    Received received;

private:
    // The editor's reading: the text up to its first zero byte, never past
    // the block's length, as a property list of the page's title, address
    // and capture point.
    static void ReadRequest(const COPYDATASTRUCT* request)
    {
        const char* bytes = static_cast<const char*>(request->lpData);
        const void* zero = std::memchr(bytes, 0, request->cbData);
        const std::size_t length = zero
            ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes)
            : request->cbData;
        const CPropertyList properties(CString(std::string(bytes, length)));
        CString title;
        CString url;
        CString option;
        properties.Get("TITLE", title);
        properties.Get("URL", url);
        properties.Get("OPTION", option);
        SplitInts(option, ",");
        // What another request carries is read back as it was given.
        CPropertyList again;
        if (again.Set("TITLE", title.GetString())) {
            CString back;
            if (!again.Get("TITLE", back) || back != title)
                fuzz::Fail("a request's title written again reads back", title.Str());
        }
    }
};

// Never destroyed: libFuzzer ends the process from inside its loop, after
// Qt's own objects that the application's destructor would use are gone.
QApplication* g_application = nullptr;
CPublishedWindow* g_window = nullptr;
std::string g_endpoint;

// The window's socket in the per-user folder: its name carries the process
// and the window.
std::string FindEndpoint(HWND window)
{
    char ending[64];
    std::snprintf(ending, sizeof ending, ".%d.%llx.sock", static_cast<int>(getpid()),
        static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
    const std::string folder = GetIpcFolder();
    std::string found;
    if (DIR* directory = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(directory)) {
            const std::string name = entry->d_name;
            if (name.size() > std::strlen(ending)
                && name.compare(name.size() - std::strlen(ending), std::string::npos, ending) == 0)
                found = folder + "/" + name;
        }
        closedir(directory);
    }
    return found;
}

// What the endpoint answers the bytes: its reply, empty when it closed the
// connection without one. The window's thread runs meanwhile.
std::string Exchange(std::string_view request)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, g_endpoint.c_str(), g_endpoint.size() + 1);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        fuzz::Fail("the endpoint takes a connection");
    std::string reply;
    std::size_t sent = 0;
    bool shut = false;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (sent < request.size()) {
            const ssize_t put = send(
                fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (put > 0)
                sent += static_cast<std::size_t>(put);
            else if (errno == EPIPE || errno == ECONNRESET)
                sent = request.size();
        }
        if (sent == request.size() && !shut) {
            shutdown(fd, SHUT_WR);
            shut = true;
        }
        QCoreApplication::processEvents();
        char chunk[4096];
        const ssize_t got = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got > 0) {
            reply.append(chunk, static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0 || (got < 0 && errno == ECONNRESET))
            break;
        if (timer.elapsed() > kPatienceMs)
            fuzz::Fail(
                "the endpoint answers or closes a connection whose peer has sent all", request);
    }
    close(fd);
    return reply;
}

// Runs the window's thread until the condition holds.
template <typename Condition> void RunUntil(Condition condition, const char* property)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (timer.elapsed() > kPatienceMs)
            fuzz::Fail(property);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::PrepareProcess();
    g_application = new QApplication(*argc, *argv);
    ChangeWindowMessageFilter(WM_COPYDATA, MSGFLT_ADD);
    ChangeWindowMessageFilter(kAdmitted, MSGFLT_ADD);
    g_window = new CPublishedWindow;
    g_window->setWindowTitle("Quibel");
    g_window->CreateWindowHandle("Afx:Frame");
    g_window->show();
    if (!PublishWindow(g_window->GetSafeHwnd()))
        fuzz::Fail("the window is published");
    g_endpoint = FindEndpoint(g_window->GetSafeHwnd());
    if (g_endpoint.empty() || g_endpoint.size() >= sizeof(sockaddr_un::sun_path))
        fuzz::Fail("the window's endpoint is in the per-user folder");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view request(reinterpret_cast<const char*>(data), size);
    g_window->received = Received();
    const std::string reply = Exchange(request);

    WindowRequestHeader header {};
    const bool headed = size >= sizeof header;
    if (headed)
        std::memcpy(&header, data, sizeof header);
    const bool valid = headed && std::memcmp(header.magic, kWindowRequestMagic, 4) == 0
        && header.payloadLength <= kMaximumCopyDataSize;
    const bool whole = valid && size - sizeof header >= header.payloadLength;
    // Only a request that came whole, or a header that cannot be, is answered.
    if (!whole && !(headed && !valid)) {
        if (!reply.empty())
            fuzz::Fail("an unfinished request is closed without an answer", reply);
        if (g_window->received.copies || g_window->received.admitted)
            fuzz::Fail("an unfinished request reaches no window");
        return 0;
    }
    WindowReplyHeader answer {};
    if (reply.size() < sizeof answer)
        fuzz::Fail("a request is answered with a whole reply header", reply);
    std::memcpy(&answer, reply.data(), sizeof answer);
    if (std::memcmp(answer.magic, kWindowReplyMagic, 4) != 0
        || reply.size() != sizeof answer + answer.textLength)
        fuzz::Fail("a reply is its header and the text it states", reply);
    if (!valid) {
        if (answer.status != ERROR_INVALID_DATA)
            fuzz::Fail("a request of no known form is refused as invalid data", reply);
        return 0;
    }

    const auto kind = static_cast<WindowRequestKind>(header.kind);
    const bool delivered = kind == WindowRequestKind::Send || kind == WindowRequestKind::Post;
    if (delivered && header.message == WM_COPYDATA) {
        if (answer.status != 0 || answer.result != TRUE)
            fuzz::Fail("a copied block is taken at once", reply);
        RunUntil([] { return g_window->received.copies > 0; }, "a copied block reaches the window");
        const std::string_view payload = request.substr(sizeof header, header.payloadLength);
        if (g_window->received.copies != 1 || g_window->received.tag != header.dataTag
            || g_window->received.block != payload)
            fuzz::Fail("the window gets the block once, exactly as sent", request);
    } else if (delivered && header.message == kAdmitted) {
        if (answer.status != 0)
            fuzz::Fail("an admitted message is delivered", reply);
        if (kind == WindowRequestKind::Send && answer.result != kAdmittedAnswer)
            fuzz::Fail("a sent message is answered with the window's answer", reply);
        RunUntil([] { return g_window->received.admitted > 0; },
            "an admitted message reaches the window");
        if (g_window->received.wParam != static_cast<WPARAM>(header.wParam)
            || g_window->received.lParam != static_cast<LPARAM>(header.lParam))
            fuzz::Fail("an admitted message carries its parameters", request);
    } else if (delivered) {
        if (answer.status != ERROR_ACCESS_DENIED)
            fuzz::Fail("a message the window does not admit is refused", reply);
    } else if (kind != WindowRequestKind::Show && kind != WindowRequestKind::IsIconic
        && kind != WindowRequestKind::SetForeground && kind != WindowRequestKind::GetText) {
        if (answer.status != ERROR_INVALID_PARAMETER)
            fuzz::Fail("a request of no known kind is refused", reply);
    } else if (answer.status != 0) {
        fuzz::Fail("a window request is handled", reply);
    }
    // The window stays in the folder for the next peer.
    if (kind == WindowRequestKind::Show && !IsWindow(g_window->GetSafeHwnd()))
        fuzz::Fail("showing the window keeps it");
    return 0;
}
