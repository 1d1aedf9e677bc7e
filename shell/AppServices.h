// The two services through which every part of the editor writes to the main
// window without knowing its class: a line in the log and the text of the
// status bar's message pane. Both act on the main window of the calling
// thread when it is the editor's main window (one that offers
// CMainWindowFace); before it exists, after it is gone and on any other
// thread they do nothing. The password of a URL in a text never shows: it is
// masked.
#pragma once

#include "platform/text/CString.h"

#include <cstdint>

class CLogEdit;
class CStatusBar;

// What the services need of the editor's main window.
class CMainWindowFace
{
public:
    virtual ~CMainWindowFace() = default;
    // The log bar's edit control; null while there is none.
    virtual CLogEdit* GetLogEdit() = 0;
    // Null while there is none.
    virtual CStatusBar* GetStatusBar() = 0;
};

// The local time as "%m/%d %H:%M:%S" (empty when it cannot be formatted), a
// blank, the text and a line break.
CString FormatLogLine(const CString& text, std::int64_t time);
// Appends the line of the current time and the text to the log, which keeps
// its last 255 lines; a text with line breaks makes several lines.
void WriteLog(const CString& text);
// Shows the text in pane 0 of the status bar at once.
void SetStatusText(const CString& text);
// WriteLog from any thread: another thread's line is handed to the
// user-interface thread.
void PostLog(const CString& text);
