// A mix-in for a multi-line edit control used as a running log: it appends
// at the end, keeps the number of lines the control counts within a limit by
// deleting the oldest lines, and keeps the end in view. Everything goes
// through edit-control messages to the window GetEdit returns.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

class CEditHelper
{
public:
    // A negative limit means no limit.
    explicit CEditHelper(int lineLimit = -1)
        : m_lineLimit(lineLimit)
    {
    }
    virtual ~CEditHelper() = default;
    // The edit control window the helper works on.
    virtual HWND GetEdit() = 0;

    // Appends with every "\n" made "\r\n" (so a "\r\n" already there becomes
    // "\r\r\n", still one line break), then trims to the limit. The control
    // counts the empty line after a final line break, so a log of entries
    // ending in "\n" keeps one entry less than the limit.
    void AppendText(const CString& text);
    void AppendLine(const CString& text);
    void Clear();
    // Nothing happens for a line that does not exist.
    void DeleteLine(int line);
    // The line's text without its line break; -1 is the caret's line.
    CString GetLine(int line);
    // Character index of the end of the line.
    int GetLineEnd(int line);
    void TrimToLimit();

    int m_lineLimit;

private:
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
};
