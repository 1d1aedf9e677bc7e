// Which top-level windows of the desktop are main windows of a running
// editor. The editor's start-up uses it to refuse a second instance and
// bring the running one forward; the automation server links the same code
// to find the editor that receives a page.
//
// The test is one private message: an editor's main window answers
// WM_FINDEDITOR with FINDEDITOR_ANSWER. Windows of other processes are
// reached over their published endpoints; only windows that admit the
// message (ChangeWindowMessageFilter) can answer it.
#pragma once

#include "platform/WinTypes.h"
#include "platform/window/WinMessages.h"

#include <vector>

constexpr UINT WM_FINDEDITOR = WM_APP + 1200;
constexpr LRESULT FINDEDITOR_ANSWER = 1001;

using HwndVector = std::vector<HWND>;

// TRUE exactly when the window answers WM_FINDEDITOR with FINDEDITOR_ANSWER
// within 200 ms; a window that answers otherwise, too late or not at all is
// no editor.
bool IsEditorWindow(HWND window);

class CQuibelFinder
{
public:
    virtual ~CQuibelFinder() = default;

    // Every editor main window, in the order the enumeration gives them.
    HwndVector FindRunningEditors();
    // The first editor main window; null when none runs.
    HWND FindRunningEditor();
};
