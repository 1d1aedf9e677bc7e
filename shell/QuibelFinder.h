// Which top-level windows are main windows of a running editor: each is
// asked WM_FINDEDITOR and an editor's main window answers FINDEDITOR_ANSWER.
// The editor's start-up uses it to refuse a second instance, and the
// automation server to find the editor that receives a page; both link this
// one implementation.
#pragma once

#include "platform/WinMessages.h"
#include "platform/WinTypes.h"

#include <vector>

constexpr UINT WM_FINDEDITOR = WM_APP + 1200;
constexpr LRESULT FINDEDITOR_ANSWER = 1001;

// True when the window answers WM_FINDEDITOR with FINDEDITOR_ANSWER within
// 200 ms; a window that answers otherwise, too late or not at all is none.
bool IsEditorWindow(HWND window);

class CQuibelFinder
{
public:
    virtual ~CQuibelFinder();

    // Every editor main window, in the order the top-level windows are
    // enumerated; empty when none runs.
    std::vector<HWND> FindRunningEditors();
    // The first of them; null when none runs.
    HWND FindRunningEditor();
};
