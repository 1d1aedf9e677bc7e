// Message boxes with the Japanese buttons of the system, callable from any
// thread (shown on the user-interface thread), and a hook through which tests
// see what would have been shown and give the answer.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <functional>

struct MessageBoxRequest
{
    CString caption;
    CString text;
    UINT type = MB_OK;
};

// The program's title, the caption of a box that names none.
void SetAppTitle(const char* title);
CString GetAppTitle();

// The buttons take their letters as the system's do (はい Y, いいえ N, 中止 A,
// 再試行 R, 無視 I), Enter the default button and Esc the answer of closing
// the box (キャンセル where the box has it, else いいえ, 中止 or OK).
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);
// As the class library's: a box whose type names no icon shows the one of
// its buttons, the question mark for Yes and No, the exclamation mark for OK
// (the hook sees the type as given).
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);

// While a hook is set, every box goes to it instead of the screen and its
// result is the box's answer. An empty hook restores real boxes. Returns the
// hook it replaces.
using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
