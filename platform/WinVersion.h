// Version information of a program or library file. The build writes each
// file's version texts into an ELF section (quibel_version_info in
// cmake/Quibel.cmake); these calls read them back by file name in the form
// the version functions of Windows give.
//
// Queries: "\VarFileInfo\Translation" gives the language and code page pairs
// (WORD, WORD); "\StringFileInfo\<language><code page>\<name>" gives a
// zero-terminated text, its length counting the terminator. Names are
// compared without ASCII case. The texts are code page 932.
#pragma once

#include "platform/WinTypes.h"

constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;

// The name of the section the build writes.
constexpr const char* kVersionSectionName = ".quibel_version";

// The size of the block GetFileVersionInfoA fills; 0 for a file without
// version texts (ERROR_RESOURCE_TYPE_NOT_FOUND) or that cannot be read.
// `handle` receives 0.
DWORD GetFileVersionInfoSizeA(LPCSTR path, LPDWORD handle);
// FALSE (ERROR_INSUFFICIENT_BUFFER) when `size` is below the block's size.
BOOL GetFileVersionInfoA(LPCSTR path, DWORD handle, DWORD size, LPVOID data);
// A pointer into the block; FALSE when the block holds no such value.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* value, UINT* length);

inline DWORD GetFileVersionInfoSize(LPCSTR path, LPDWORD handle)
{
    return GetFileVersionInfoSizeA(path, handle);
}
inline BOOL GetFileVersionInfo(LPCSTR path, DWORD handle, DWORD size, LPVOID data)
{
    return GetFileVersionInfoA(path, handle, size, data);
}
inline BOOL VerQueryValue(LPCVOID block, LPCSTR subBlock, LPVOID* value, UINT* length)
{
    return VerQueryValueA(block, subBlock, value, length);
}
