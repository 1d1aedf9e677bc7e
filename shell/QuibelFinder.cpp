/*
 * Finds the main windows of running editors by going through the top-level windows and sending
 * each one WM_FINDEDITOR with a timeout. Each of the two enumeration callbacks gets its output
 * through the LPARAM: one collects every match into a vector, and the other stores the first
 * match.
 */
#include "shell/QuibelFinder.h"

#include "platform/Wnd.h"
#include "platform/ui/WindowFunctions.h"

namespace {

constexpr UINT kAnswerTimeout = 200;

BOOL CollectEditor(HWND window, LPARAM parameter)
{
    if (IsEditorWindow(window))
        reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
    return TRUE;
}

BOOL StopAtEditor(HWND window, LPARAM parameter)
{
    if (!IsEditorWindow(window))
        return TRUE;
    *reinterpret_cast<HWND*>(parameter) = window;
    // Returning FALSE ends EnumWindows, so the first window that answers is kept and no other
    // window is asked.
    return FALSE;
}

} // namespace

bool IsEditorWindow(HWND window)
{
    DWORD_PTR answer = 0;
    return SendMessageTimeout(
               window, WM_FINDEDITOR, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, kAnswerTimeout, &answer)
        && answer == static_cast<DWORD_PTR>(FINDEDITOR_ANSWER);
}

CQuibelFinder::~CQuibelFinder() = default;

std::vector<HWND> CQuibelFinder::FindRunningEditors()
{
    std::vector<HWND> editors;
    EnumWindows(CollectEditor, reinterpret_cast<LPARAM>(&editors));
    return editors;
}

HWND CQuibelFinder::FindRunningEditor()
{
    HWND editor = nullptr;
    EnumWindows(StopAtEditor, reinterpret_cast<LPARAM>(&editor));
    return editor;
}
