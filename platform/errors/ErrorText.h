// Windows error numbers from the C library's errno, and the system's message
// texts for them as a Japanese Windows gives them (FormatMessage).
#pragma once

#include "platform/WinTypes.h"
#include "platform/errors/WinError.h"

#include <cstdarg>
#include <string>

constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_NOT_READY = 21;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_LOCK_VIOLATION = 33;
constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;
constexpr DWORD ERROR_FILE_TOO_LARGE = 223;
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;
constexpr DWORD ERROR_IO_DEVICE = 1117;
constexpr DWORD ERROR_NO_ASSOCIATION = 1155;
constexpr DWORD ERROR_CANT_RESOLVE_FILENAME = 1921;

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;

constexpr WORD LANG_NEUTRAL = 0x00;
constexpr WORD LANG_JAPANESE = 0x11;
constexpr WORD SUBLANG_NEUTRAL = 0x00;
constexpr WORD SUBLANG_DEFAULT = 0x01;
inline DWORD MAKELANGID(WORD primary, WORD sub)
{
    return (static_cast<DWORD>(sub) << 10) | primary;
}

// The Windows error number for an errno value. The path-aware form tells a
// missing file (2) from a missing folder on the way to it (3), as Windows does.
DWORD ErrorFromErrno(int error);
DWORD ErrorFromErrno(int error, const std::string& fileSystemPath);
// SetLastError(ErrorFromErrno(error)).
void SetLastErrorFromErrno(int error);

// Fixed local memory: the only kind the system asks for (FormatMessage's
// allocated buffer). LocalFree returns nullptr on success.
using HLOCAL = HANDLE;
constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL LocalFree(HLOCAL memory);

// Only system messages exist (FORMAT_MESSAGE_FROM_SYSTEM), WinINet's among
// them; every language gives the Japanese text, which ends with CR LF. An
// unknown number gives 0 and ERROR_MR_MID_NOT_FOUND. With
// FORMAT_MESSAGE_ALLOCATE_BUFFER, `buffer` is an LPSTR* that receives a
// LocalAlloc block.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
    DWORD size, va_list* arguments);
