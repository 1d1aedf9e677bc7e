// The editor program: the application object over Qt's event loop.
#include "platform/afx/App.h"
#include "platform/locale/QtTranslations.h"
#include "resources/QuibelResources.h"
#include "shell/ChildFrame.h"
#include "shell/QuibelApp.h"

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// Qt's own failure to reach the display is several lines and an abort; the
// program says it in one line and ends with an error.
QtMessageHandler g_previousHandler = nullptr;

void StartUpMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "Quibel: cannot open the display %s\n",
            display && *display ? display : "(DISPLAY is not set)");
        _exit(1);
    }
    // The display connection's own complaints come before the fatal one.
    if (context.category && std::strncmp(context.category, "qt.qpa.", 7) == 0)
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    if (!IsSet("QT_QPA_PLATFORM") && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "Quibel: no display to show the window on (DISPLAY is not set)\n");
        return 1;
    }
    // The browser pane's web engine refuses its sandbox to root.
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    // The browser pane's web engine shares its drawing contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    g_previousHandler = qInstallMessageHandler(StartUpMessage);
    QApplication application(argc, argv);
    qInstallMessageHandler(g_previousHandler);
    // Qt adopts the user's locale; the program's C library never does.
    std::setlocale(LC_ALL, "C");
    // Qt's own dialogs speak the program's language.
    InstallQtTranslations();
    RegisterQuibelResources();
    CQuibelApp app(RUNTIME_CLASS(CChildFrame));
    return AfxWinMain(argc, argv);
}
