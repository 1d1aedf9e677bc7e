/*
 * Picks the window a request goes to. FindTargetEditorWindow counts the running editors through
 * CQuibelFinder and either asks the user (ChooseEditor), takes the only one, or starts one
 * (StartEditor). Starting walks the candidate paths under the server library's folder, launching
 * each with LaunchProgram and polling the finder between waits.
 */
#include "QuibelServer/TargetEditor.h"

#include "QuibelServer/SelectDlg.h"
#include "foundation/FileUtils.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/process/Module.h"
#include "platform/process/Process.h"
#include "platform/threads/WinSync.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/window/Wnd.h"
#include "shell/link/QuibelFinder.h"

#include <QApplication>
#include <QThread>

#include <vector>

namespace {

constexpr int kEditorPolls = 10;
constexpr DWORD kPollInterval = 1000;

// Where the editor is looked for, beside the server library: the program
// folder above "server/" first in practice, a development build last.
const char* const kEditorCandidates[] = {
    "Quibel",
    "../Quibel",
    "../Release_Static/Quibel",
};

// The user picks one of several editors in the user interface of the process
// that loaded the server, on its thread. A host without one cannot ask, which
// counts as a cancel.
HWND ChooseEditor(const std::vector<HWND>& editors)
{
    auto ask = [&editors] {
        CSelectDlg dialog(editors, CWnd::FromHandle(GetForegroundWindow()));
        dialog.DoModal();
        return dialog.GetSelectedWindow();
    };
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application)
        return nullptr;
    // On the application's own thread the dialog runs directly; a blocking queued call from there
    // would wait on itself forever.
    if (QThread::currentThread() == application->thread())
        return ask();
    HWND chosen = nullptr;
    // The calling thread blocks until the application thread has run the dialog, so `chosen`,
    // captured by reference, is still alive when written.
    QMetaObject::invokeMethod(
        application, [&] { chosen = ask(); }, Qt::BlockingQueuedConnection);
    return chosen;
}

} // namespace

CString GetServerFolder()
{
    HMODULE module = nullptr;
    // FROM_ADDRESS finds the module that holds this function, the server library rather than the
    // host program; UNCHANGED_REFCOUNT leaves nothing to free.
    GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(&GetServerFolder), &module);
    return module ? GetModuleFolderPath(module) : CString();
}

bool LaunchProgram(const CString& path)
{
    CChildProcess process;
    if (!process.Start({path}))
        return false;
    process.Detach();
    return true;
}

bool StartEditorFrom(const CString& serverFolder, const std::function<void()>& wait)
{
    if (serverFolder.IsEmpty())
        return false;
    for (const char* candidate : kEditorCandidates) {
        // A candidate that fails to start is skipped; the first that starts ends the search.
        if (!LaunchProgram(serverFolder + candidate))
            continue;
        for (int poll = 0; poll < kEditorPolls; ++poll) {
            if (CQuibelFinder().FindRunningEditor())
                return true;
            // A wait follows every failed poll, the tenth too, before false is returned.
            wait();
        }
        return false;
    }
    return false;
}

bool StartEditor()
{
    return StartEditorFrom(GetServerFolder(), [] { Sleep(kPollInterval); });
}

CString GetWindowCaption(HWND window)
{
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    return CString(text);
}

HWND FindTargetEditorWindow()
{
    CQuibelFinder finder;
    std::vector<HWND> editors = finder.FindRunningEditors();
    if (editors.size() >= 2)
        return ChooseEditor(editors);
    if (editors.size() == 1)
        return editors.front();
    if (!StartEditor())
        MessageBox(nullptr, "Quibelの起動に失敗しました", "", MB_OK);
    // Asked again even after a failed start, so an editor that came up late is still found.
    return finder.FindRunningEditor();
}
