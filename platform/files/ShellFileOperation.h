// The shell's file operation, delete only. A permanent delete removes a tree
// without ever following a symbolic link (a link is removed, not what it leads
// to); with FOF_ALLOWUNDO the items go to the freedesktop trash instead.
// "", "/" and relative paths are refused.
#pragma once

#include "platform/WinTypes.h"

constexpr UINT FO_MOVE = 0x0001;
constexpr UINT FO_COPY = 0x0002;
constexpr UINT FO_DELETE = 0x0003;
constexpr UINT FO_RENAME = 0x0004;

using FILEOP_FLAGS = WORD;
constexpr FILEOP_FLAGS FOF_SILENT = 0x0004;
constexpr FILEOP_FLAGS FOF_NOCONFIRMATION = 0x0010;
constexpr FILEOP_FLAGS FOF_ALLOWUNDO = 0x0040;
constexpr FILEOP_FLAGS FOF_NOERRORUI = 0x0400;

struct SHFILEOPSTRUCTA
{
    HWND hwnd = nullptr;
    UINT wFunc = 0;
    // Paths separated by one zero byte, the list ended by a second one.
    LPCSTR pFrom = nullptr;
    LPCSTR pTo = nullptr;
    FILEOP_FLAGS fFlags = 0;
    BOOL fAnyOperationsAborted = FALSE;
    LPVOID hNameMappings = nullptr;
    LPCSTR lpszProgressTitle = nullptr;
};
using LPSHFILEOPSTRUCTA = SHFILEOPSTRUCTA*;

// 0 when every item was deleted; otherwise a Windows error number
// (ERROR_INVALID_PARAMETER for a refused path or an operation other than
// FO_DELETE, ERROR_FILE_NOT_FOUND for a missing item, or the error that
// stopped the deletion). Items before a failing one stay deleted.
int SHFileOperationA(LPSHFILEOPSTRUCTA operation);
