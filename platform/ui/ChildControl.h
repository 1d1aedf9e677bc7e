// The creation every control shares: a window handle of its class, the
// parent's widget as its parent, its identifier, its place and its
// visibility from WS_VISIBLE.
#pragma once

#include "platform/window/Wnd.h"

class QWidget;

// FALSE when the control has a window already or the parent has no widget.
BOOL CreateChildControl(QWidget& control, CWnd& window, const char* className, DWORD style,
    const RECT& rect, CWnd* parent, UINT id);
