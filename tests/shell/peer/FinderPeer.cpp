// A second process for the running-editor tests. Modes:
//   answer <n>   publishes a window that answers WM_FINDEDITOR with <n>;
//   hang         publishes a window whose answer to WM_FINDEDITOR waits for
//                a line on standard input.
// Each mode prints "ready" once its window is published and ends when
// standard input closes.
#include "platform/ipc/WindowEndpoints.h"
#include "platform/window/Wnd.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr UINT WM_FINDEDITOR = 0x84B0;

class CPeerWindow : public QWidget, public CWnd
{
public:
    QWidget* GetWindowWidget() const override { return const_cast<CPeerWindow*>(this); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_FINDEDITOR)
            return CWnd::WindowProc(message, wParam, lParam);
        if (hang) {
            // Read unbuffered, so that the end of the input still wakes the
            // notifier afterwards.
            char byte = 0;
            while (read(STDIN_FILENO, &byte, 1) == 1 && byte != '\n') { }
            input->setEnabled(true);
        }
        return answer;
    }

    LRESULT answer = 0;
    bool hang = false;
    QSocketNotifier* input = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char buffer[256];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            application.quit();
    });
    CPeerWindow window;
    window.input = &input;
    if (mode == "answer" && argc > 2) {
        window.answer = std::atoi(argv[2]);
    } else if (mode == "hang") {
        window.hang = true;
        window.answer = 1001;
        input.setEnabled(false);
    } else {
        return 2;
    }
    ChangeWindowMessageFilter(WM_FINDEDITOR, MSGFLT_ADD);
    window.CreateWindowHandle("Afx:Frame");
    window.show();
    if (!PublishWindow(window.GetSafeHwnd()))
        return 3;
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
