#include "platform/ErrorMessageCopy.h"

#include "platform/Mbcs.h"

#include <cstring>

BOOL CopyErrorMessage(const CString& text, LPSTR error, UINT maxError, UINT* helpContext)
{
    if (helpContext)
        *helpContext = 0;
    if (!error || maxError == 0)
        return FALSE;
    const std::string& s = text.Str();
    std::size_t length = 0;
    while (length < s.size()) {
        std::size_t n = Cp932CharLength(s.data() + length, s.size() - length);
        if (length + n >= maxError)
            break;
        length += n;
    }
    std::memcpy(error, s.data(), length);
    error[length] = '\0';
    return TRUE;
}
