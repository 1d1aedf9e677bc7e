// A second process for the tests between processes. Modes:
//   editor [minimized]  publishes a window that answers WM_FINDEDITOR with
//                       1001 and prints every WM_COPYDATA block and posted
//                       message it gets ("copydata <tag> <hex>",
//                       "posted <wParam> <lParam>");
//   hang                the same, but its answer to WM_FINDEDITOR waits for
//                       a line on standard input;
//   mutex <name>        creates the named mutex, owned, and prints
//                       "owned <0|1> error <n>".
// Each mode prints "ready" and ends when standard input closes.
#include "platform/errors/WinError.h"
#include "platform/ipc/WindowEndpoints.h"
#include "platform/threads/WinSync.h"
#include "platform/window/Wnd.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr UINT WM_FINDEDITOR = 0x84B0;
constexpr UINT WM_TEST_POSTED = WM_APP + 1;

bool g_hang = false;
QSocketNotifier* g_input = nullptr;

class CPeerWindow : public QWidget, public CWnd
{
public:
    QWidget* GetWindowWidget() const override { return const_cast<CPeerWindow*>(this); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_FINDEDITOR:
            if (g_hang) {
                // Reads the line unbuffered, so the end of the input that
                // follows still wakes the notifier.
                char byte = 0;
                while (read(STDIN_FILENO, &byte, 1) == 1 && byte != '\n') { }
                g_input->setEnabled(true);
            }
            return 1001;
        case WM_COPYDATA: {
            const auto* block = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            std::printf("copydata %lu ", static_cast<unsigned long>(block->dwData));
            for (DWORD i = 0; i < block->cbData; ++i)
                std::printf("%02x", static_cast<unsigned char*>(block->lpData)[i]);
            std::printf("\n");
            std::fflush(stdout);
            return 0;
        }
        case WM_TEST_POSTED:
            std::printf(
                "posted %lu %ld\n", static_cast<unsigned long>(wParam), static_cast<long>(lParam));
            std::fflush(stdout);
            return 0;
        default:
            return CWnd::WindowProc(message, wParam, lParam);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    std::string mode = argc > 1 ? argv[1] : "";
    // Standard input closing ends the process.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char buffer[256];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            application.quit();
    });
    if (mode == "mutex" && argc > 2) {
        HANDLE mutex = CreateMutexA(nullptr, TRUE, argv[2]);
        DWORD error = GetLastError();
        bool owned = mutex && error != ERROR_ALREADY_EXISTS;
        std::printf("owned %d error %u\nready\n", owned ? 1 : 0, static_cast<unsigned>(error));
        std::fflush(stdout);
        int result = application.exec();
        CloseHandle(mutex);
        return result;
    }
    if (mode != "editor" && mode != "hang")
        return 2;
    g_hang = mode == "hang";
    g_input = &input;
    if (g_hang)
        input.setEnabled(false);
    ChangeWindowMessageFilter(WM_FINDEDITOR, MSGFLT_ADD);
    ChangeWindowMessageFilter(WM_COPYDATA, MSGFLT_ADD);
    ChangeWindowMessageFilter(WM_TEST_POSTED, MSGFLT_ADD);
    CPeerWindow window;
    window.setWindowTitle(QString::fromUtf8(u8"ピア"));
    window.CreateWindowHandle("Afx:Frame");
    if (argc > 2 && std::strcmp(argv[2], "minimized") == 0)
        window.showMinimized();
    else
        window.show();
    if (!PublishWindow(window.GetSafeHwnd()))
        return 3;
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
