// Small helpers for recurring window chores. The hidden message window of a
// window object is CreateMessageWindow of platform/window/Wnd.h.
#pragma once

#include "platform/WinTypes.h"
#include "platform/afx/Accelerators.h"
#include "platform/errors/WinResult.h"
#include "platform/text/CString.h"
#include "platform/window/Wnd.h"

#include <vector>

class CDocument;
class CFrameWnd;
class CMenu;
class QWidget;

// Turns visual styles off for an existing window; nothing on Linux.
void DisableWindowTheme(HWND window);
// Gives an existing window the tab-page dialog texture when theming is
// active; otherwise 0.
HRESULT EnableDialogThemeTexture(HWND window);
// The window's class name (at most 255 bytes); "NULL" for no window.
CString GetWindowClassName(HWND window);
// Exchange the Alt and Shift bits between RegisterHotKey's modifiers (Alt 1,
// Control 2, Shift 4) and the hot-key control's flags (Shift 1, Control 2,
// Alt 4); other bits are dropped.
UINT HotKeyModifiersToControlFlags(UINT modifiers);
UINT HotKeyControlFlagsToModifiers(UINT flags);
// (0, 0, screen width, screen height) of the primary screen.
CRect GetScreenRect();
// True for 0 and -1, the codes of a command and of its update request.
bool IsZeroOrMinusOne(int code);
// Moves the top-level window, keeping its size, so that its centre lies on
// the other window's centre (on its screen's centre when `other` is null),
// and repaints it.
void CenterWindowOver(QWidget* window, QWidget* other);

// The entries of an accelerator table of the module; empty when it has none.
std::vector<ACCEL> LoadAcceleratorList(HINSTANCE instance, UINT resourceId);
// A new table of the entries, owned by the caller; null for no entries.
HACCEL CreateAcceleratorTableFromList(const std::vector<ACCEL>& list);
// Gives the focus to `focus` (null: takes it away) for the window's thread,
// which on Linux needs no joined input state, and returns the window that
// had the focus.
HWND SetFocusAcrossThreads(HWND window, HWND focus);
// The frame of the first of the document's views that is visible; null when
// none is.
CFrameWnd* FindVisibleViewFrame(CDocument* document);
// True when the position lies inside the menu and the item there has the id.
bool IsMenuItemAt(CMenu* menu, int position, UINT commandId);
