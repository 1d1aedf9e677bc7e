// The clipboard calls on QClipboard. Opening and closing are emulated: one
// thread at a time has the clipboard open, and a busy clipboard refuses to
// open. The data calls work on the user-interface thread only (elsewhere they
// fail with ERROR_ACCESS_DENIED). Data goes in and out as global memory
// blocks in the formats of ClipboardFormats.h.
//
// The clipboard-viewer chain is emulated inside the process on
// QClipboard::dataChanged: every change of the clipboard, by this program or
// another, sends WM_DRAWCLIPBOARD to the first viewer, and each viewer passes
// it on to the next.
#pragma once

#include "platform/WinTypes.h"
#include "platform/clipboard/ClipboardFormats.h"

class QMimeData;

constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;

// FALSE (ERROR_ACCESS_DENIED) while another thread, or another program as
// held by HoldClipboardForTesting, has it open. Opening it again on the same
// thread succeeds.
BOOL OpenClipboard(HWND owner);
// What was put on the clipboard since EmptyClipboard becomes its content
// here, as one change.
BOOL CloseClipboard();
BOOL EmptyClipboard();
// The block belongs to the clipboard and is freed by CloseClipboard and
// EmptyClipboard: copy the data before closing.
HGLOBAL GetClipboardData(UINT format);
// The clipboard takes the block when it accepts it (the result is the block);
// null when the clipboard is not open on this thread, when the block is not a
// valid one or the format has no Linux form: the caller then still owns it.
HGLOBAL SetClipboardData(UINT format, HGLOBAL data);
BOOL IsClipboardFormatAvailable(UINT format);

// Joins the chain at its head, sends the window WM_DRAWCLIPBOARD at once and
// returns the window that was the head (the next viewer).
HWND SetClipboardViewer(HWND viewer);
// Takes `remove` out of the chain: the head becomes `next` when `remove` was
// the head, then the head is sent WM_CHANGECBCHAIN(remove, next).
BOOL ChangeClipboardChain(HWND remove, HWND next);
HWND GetClipboardViewer();

// Test hooks.
// Another program holds the clipboard open for the next `milliseconds`
// (0 gives it back).
void HoldClipboardForTesting(DWORD milliseconds);
// EmptyClipboard fails while this is set.
void FailEmptyClipboardForTesting(BOOL fail);
// Another program copies `data` (taken over); user-interface thread only.
void ChangeClipboardFromOutsideForTesting(QMimeData* data);
