// The Windows class names that the program's code tests, for the widgets that
// stand in for those windows, and window handles for widgets that have no
// window object of their own (plain Qt controls), so that GetFocus,
// WindowFromPoint and GetClassName work on them as on Windows.
#pragma once

#include "platform/WinTypes.h"

class QWidget;

// "MDIClient" for the MDI area, "Edit" for line and text edits, "Button",
// "ComboBox", "Static", "SysTreeView32", "SysListView32", "SysHeader32",
// "SysTabControl32", "ToolbarWindow32", "msctls_statusbar32",
// "msctls_progress32", "#32770" for dialogs; "QWidget" for anything else.
const char* WindowClassNameOf(const QWidget* widget);

// The widget's handle: the handle of its window object when it has one, else
// a handle made for it on first use that lives as long as the widget. Null
// for no widget. Only on the widget's thread.
HWND GetWidgetHandle(QWidget* widget);
// The widget behind a handle of this process; null for none.
QWidget* GetHandleWidget(HWND window);

// The identifier a control carries, which GetDlgItem finds it by.
void SetDlgCtrlID(QWidget* control, int id);
int GetDlgCtrlID(const QWidget* control);
