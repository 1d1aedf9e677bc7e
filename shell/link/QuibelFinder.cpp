/*
 * Finds the main windows of running editors among the desktop's top-level windows. It enumerates
 * them and asks each one, through IsEditorWindow, for the private answer. FindRunningEditors
 * collects every match, while FindRunningEditor stops at the first.
 */
#include "shell/link/QuibelFinder.h"

#include "platform/ui/WindowFunctions.h"
#include "platform/window/Wnd.h"

namespace {

constexpr UINT kFindTimeout = 200;

BOOL CollectEditor(HWND window, LPARAM parameter)
{
    if (IsEditorWindow(window))
        reinterpret_cast<HwndVector*>(parameter)->push_back(window);
    return TRUE;
}

BOOL StopAtEditor(HWND window, LPARAM parameter)
{
    if (!IsEditorWindow(window))
        return TRUE;
    *reinterpret_cast<HWND*>(parameter) = window;
    // Returning FALSE ends EnumWindows at the first editor, so the windows after it are never sent
    // the message.
    return FALSE;
}

} // namespace

bool IsEditorWindow(HWND window)
{
    DWORD_PTR answer = 0;
    return SendMessageTimeout(
               window, WM_FINDEDITOR, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, kFindTimeout, &answer)
        && answer == static_cast<DWORD_PTR>(FINDEDITOR_ANSWER);
}

HwndVector CQuibelFinder::FindRunningEditors()
{
    HwndVector editors;
    EnumWindows(CollectEditor, reinterpret_cast<LPARAM>(&editors));
    return editors;
}

HWND CQuibelFinder::FindRunningEditor()
{
    HWND editor = nullptr;
    EnumWindows(StopAtEditor, reinterpret_cast<LPARAM>(&editor));
    return editor;
}
