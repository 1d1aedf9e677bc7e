#include "foundation/EditHelper.h"

#include "platform/window/WinMessages.h"
#include "platform/window/Wnd.h"

#include <algorithm>
#include <cstring>
#include <vector>

LRESULT CEditHelper::Send(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessage(GetEdit(), message, wParam, lParam);
}

void CEditHelper::AppendText(const CString& text)
{
    // Redraw stays off while the selection moves and the text changes, and it is switched back on
    // only at the end.
    Send(WM_SETREDRAW, FALSE);
    CString converted = text;
    converted.Replace("\n", "\r\n");
    int lastLine = static_cast<int>(Send(EM_GETLINECOUNT)) - 1;
    // The caret goes to the end of the last line, so the replacement becomes an insertion at the
    // end of the text.
    Send(EM_SETSEL, static_cast<WPARAM>(GetLineEnd(lastLine)), -1);
    Send(EM_SCROLLCARET);
    Send(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(converted.GetString()));
    TrimToLimit();
    // Scrolling by the whole line count brings the last line into view.
    Send(EM_LINESCROLL, 0, Send(EM_GETLINECOUNT));
    Send(WM_SETREDRAW, TRUE);
}

void CEditHelper::AppendLine(const CString& text)
{
    AppendText(text + "\n");
}

void CEditHelper::Clear()
{
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
}

void CEditHelper::DeleteLine(int line)
{
    int count = static_cast<int>(Send(EM_GETLINECOUNT));
    if (line < 0 || line >= count)
        return;
    int start = static_cast<int>(Send(EM_LINEINDEX, static_cast<WPARAM>(line)));
    // For an inner line, the selection runs to the start of the next line so that its line break
    // goes too. The last line ends at its own end.
    int end = line + 1 < count ? static_cast<int>(Send(EM_LINEINDEX, static_cast<WPARAM>(line + 1)))
                               : GetLineEnd(line);
    Send(EM_SETSEL, static_cast<WPARAM>(start), end);
    Send(EM_SCROLLCARET);
    Send(WM_CLEAR);
}

CString CEditHelper::GetLine(int line)
{
    if (line == -1)
        line = static_cast<int>(Send(EM_LINEFROMCHAR, static_cast<WPARAM>(-1)));
    int index = static_cast<int>(Send(EM_LINEINDEX, static_cast<WPARAM>(line)));
    if (index < 0)
        return CString();
    int length = static_cast<int>(Send(EM_LINELENGTH, static_cast<WPARAM>(index)));
    // EM_GETLINE reads the room from the first word of the buffer.
    std::vector<char> buffer(static_cast<std::size_t>(std::max(length, 2)) + 1, '\0');
    // The room is a WORD, so a longer line is read only up to 0xFFFF characters.
    WORD room = static_cast<WORD>(std::min(length, 0xFFFF));
    std::memcpy(buffer.data(), &room, sizeof room);
    int copied = static_cast<int>(
        Send(EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer.data())));
    return CString(buffer.data(), std::clamp(copied, 0, length));
}

int CEditHelper::GetLineEnd(int line)
{
    int index = static_cast<int>(Send(EM_LINEINDEX, static_cast<WPARAM>(line)));
    return index + static_cast<int>(Send(EM_LINELENGTH, static_cast<WPARAM>(index)));
}

void CEditHelper::TrimToLimit()
{
    if (m_lineLimit < 0)
        return;
    // Each DeleteLine(0) removes the oldest line, so a control 3 lines over the limit loses its
    // first 3.
    int excess = static_cast<int>(Send(EM_GETLINECOUNT)) - m_lineLimit;
    for (int i = 0; i < excess; ++i)
        DeleteLine(0);
}
