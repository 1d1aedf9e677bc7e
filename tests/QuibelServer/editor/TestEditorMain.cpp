// A program that plays a running editor for the automation server's tests:
// it publishes a main window that answers WM_FINDEDITOR as the editor's does
// and records what reaches it. The server starts it with no arguments, so it
// takes its part from the environment:
//   QUIBEL_TEST_EDITOR_LOG     file the lines below are appended to
//   QUIBEL_TEST_EDITOR_TITLE   the window's title (default "Quibel")
//   QUIBEL_TEST_EDITOR_ANSWER  its answer to WM_FINDEDITOR (default 1001)
// A file named as the program with ".silent" appended makes it publish no
// window at all. Lines: "start <pid> <argc> <argv[0]>", "ready <pid>", "copydata <dwData>
// <cbData> <hex bytes>", "activated". WM_TEST_QUIT ends it; so do five minutes
// without it, should the test that started it be gone.
#include "platform/ipc/WindowEndpoints.h"
#include "platform/window/Wnd.h"
#include "shell/link/QuibelFinder.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr UINT WM_TEST_QUIT = WM_APP + 77;

std::string Setting(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

void Log(const std::string& line)
{
    std::string path = Setting("QUIBEL_TEST_EDITOR_LOG", "");
    if (path.empty())
        return;
    if (FILE* file = std::fopen(path.c_str(), "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

class CTestEditorWindow : public QWidget, public CWnd
{
public:
    explicit CTestEditorWindow(LRESULT answer)
        : m_answer(answer)
    {
    }
    QWidget* GetWindowWidget() const override { return const_cast<CTestEditorWindow*>(this); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_FINDEDITOR:
            return m_answer;
        case WM_COPYDATA: {
            const auto* block = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            std::string line = "copydata " + std::to_string(block->dwData) + " "
                + std::to_string(block->cbData) + " ";
            for (DWORD i = 0; i < block->cbData; ++i) {
                char hex[3];
                std::snprintf(
                    hex, sizeof hex, "%02x", static_cast<unsigned char*>(block->lpData)[i]);
                line += hex;
            }
            Log(line);
            return 0;
        }
        case WM_TEST_QUIT:
            QApplication::quit();
            return 0;
        default:
            return CWnd::WindowProc(message, wParam, lParam);
        }
    }

protected:
    void changeEvent(QEvent* event) override
    {
        if (m_ready && event->type() == QEvent::ActivationChange && isActiveWindow())
            Log("activated");
        QWidget::changeEvent(event);
    }

public:
    // From now on an activation is one that another process asked for.
    bool m_ready = false;

private:
    LRESULT m_answer;
};

} // namespace

int main(int argc, char** argv)
{
    Log("start " + std::to_string(getpid()) + " " + std::to_string(argc) + " " + argv[0]);
    QApplication application(argc, argv);
    QTimer::singleShot(300000, &application, &QApplication::quit);
    if (access((std::string(argv[0]) + ".silent").c_str(), F_OK) == 0)
        return application.exec();
    ChangeWindowMessageFilter(WM_FINDEDITOR, MSGFLT_ADD);
    ChangeWindowMessageFilter(WM_COPYDATA, MSGFLT_ADD);
    ChangeWindowMessageFilter(WM_TEST_QUIT, MSGFLT_ADD);
    CTestEditorWindow window(std::atol(Setting("QUIBEL_TEST_EDITOR_ANSWER", "1001").c_str()));
    window.setWindowTitle(QString::fromUtf8(Setting("QUIBEL_TEST_EDITOR_TITLE", "Quibel").c_str()));
    window.CreateWindowHandle("Afx:Frame");
    window.show();
    // Another window takes the activation, so that bringing the main window
    // to the front shows.
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    window.m_ready = true;
    if (!PublishWindow(window.GetSafeHwnd()))
        return 3;
    Log("ready " + std::to_string(getpid()));
    return application.exec();
}
