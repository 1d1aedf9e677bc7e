// The registrar: one dialog that registers or unregisters the browser's
// context-menu entries and the automation server beside it. Its command
// line is not read.
#include "QuibelReg/MainDlg.h"
#include "QuibelReg/QuibelRegistry.h"
#include "platform/com/ComRuntime.h"
#include "platform/locale/QtTranslations.h"

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (!HasDisplay()) {
        std::fprintf(stderr, "QuibelReg: no display to show its window on\n");
        return 1;
    }
    QApplication application(argc, argv);
    // Numbers and texts of the C library never follow the user's locale.
    std::setlocale(LC_ALL, "C");
    InstallQtTranslations();
    application.setWindowIcon(LoadRegistrarIcon());
    CoInitialize(nullptr);
    INT_PTR result = 0;
    {
        CMainDlg dialog(GetRegistrarFolder());
        result = dialog.DoModal();
    }
    CoUninitialize();
    return static_cast<int>(result);
}
