// The main of every test program. Each run gets fresh HOME, XDG and TMPDIR
// folders, Japan's time zone, the C locale and an offscreen Qt; a message
// box, file or colour dialog, modal dialog or popup menu that no test scripted fails
// the running test instead of blocking, and so does handing a document to the
// desktop's opener.
#include "platform/afx/Dialog.h"
#include "platform/afx/Menu.h"
#include "platform/dialogs/ColorDialog.h"
#include "platform/dialogs/FileDialog.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/process/ShellExecute.h"
#include "platform/text/CodePage.h"
#include "support/TestEnvironment.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace testenv {
extern std::string g_runFolder;
}

void PrintTo(const CString& text, std::ostream* os)
{
    *os << '"' << Cp932ToUtf8(text.Str()) << '"';
}

namespace {

void MakeFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) != 0) {
        std::perror(path.c_str());
        std::exit(2);
    }
}

void PrepareEnvironment()
{
    const char* systemTmp = std::getenv("TMPDIR");
    std::string pattern = std::string(systemTmp && *systemTmp ? systemTmp : "/tmp") + "/quibel-test-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    testenv::g_runFolder = pattern;
    for (const char* sub : {"/home", "/config", "/runtime", "/tmp"})
        MakeFolder(pattern + sub);
    setenv("HOME", (pattern + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (pattern + "/runtime").c_str(), 1);
    setenv("TMPDIR", (pattern + "/tmp").c_str(), 1);
    setenv("TZ", "Asia/Tokyo", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("LC_ALL");
    tzset();
}

int UnexpectedBox(const MessageBoxRequest& request)
{
    ADD_FAILURE() << "unexpected message box: " << Cp932ToUtf8(request.caption.Str()) << ": "
                  << Cp932ToUtf8(request.text.Str());
    return (request.type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
}

FileDialogAnswer UnexpectedDialog(const FileDialogRequest& request)
{
    ADD_FAILURE() << "unexpected file dialog: " << Cp932ToUtf8(request.title.Str());
    return FileDialogAnswer();
}

ColorDialogAnswer UnexpectedColorDialog(const ColorDialogRequest&)
{
    ADD_FAILURE() << "unexpected colour dialog";
    return ColorDialogAnswer();
}

int UnexpectedModalDialog(CDialog& dialog)
{
    ADD_FAILURE() << "unexpected dialog " << dialog.GetTemplateId();
    return IDCANCEL;
}

UINT UnexpectedPopup(CMenu&, POINT)
{
    ADD_FAILURE() << "unexpected popup menu";
    return 0;
}

BOOL UnexpectedShellOpen(const ShellOpenRequest& request)
{
    ADD_FAILURE() << "unexpected open of " << Cp932ToUtf8(request.target.Str());
    return FALSE;
}

} // namespace

int main(int argc, char** argv)
{
    PrepareEnvironment();
    testing::InitGoogleTest(&argc, argv);
    int result;
    {
        QApplication app(argc, argv);
        // Qt adopts the user's locale; the program's C library never does.
        std::setlocale(LC_ALL, "C");
        SetMessageBoxHook(UnexpectedBox);
        SetFileDialogHook(UnexpectedDialog);
        SetColorDialogHook(UnexpectedColorDialog);
        SetShellOpenHook(UnexpectedShellOpen);
        SetDialogHook(UnexpectedModalDialog);
        SetPopupMenuHook(UnexpectedPopup);
        result = RUN_ALL_TESTS();
        SetPopupMenuHook({});
        SetDialogHook({});
        SetShellOpenHook({});
        SetColorDialogHook({});
        SetFileDialogHook({});
        SetMessageBoxHook({});
    }
    std::error_code ignored;
    std::filesystem::remove_all(testenv::g_runFolder, ignored);
    return result;
}
