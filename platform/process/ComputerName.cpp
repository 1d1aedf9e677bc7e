/*
 * Reads the host name, cuts it at its first dot and returns it in code page 932, reporting the
 * size needed when the buffer is too small.
 */
#include "platform/process/ComputerName.h"

#include "platform/errors/ErrorText.h"
#include "platform/text/CodePage.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

BOOL GetComputerNameA(LPSTR buffer, LPDWORD size)
{
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    char host[HOST_NAME_MAX + 1] = {};
    // One byte is kept back from gethostname, so the buffer always ends in a zero even when the
    // name fills it.
    if (gethostname(host, sizeof host - 1) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    if (char* dot = std::strchr(host, '.'))
        *dot = '\0';
    CString name = Utf8ToCp932(host);
    DWORD length = static_cast<DWORD>(name.GetLength());
    if (!buffer || length + 1 > *size) {
        *size = length + 1;
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(buffer, name.GetString(), length + 1);
    *size = length;
    return TRUE;
}
