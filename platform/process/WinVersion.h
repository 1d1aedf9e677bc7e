// Version information of a program or library file. The build writes each
// file's version texts into an ELF section (quibel_version_info in
// cmake/Quibel.cmake); these calls read them back by file name in the form
// the version functions of Windows give.
//
// Queries: "\" gives the fixed information (VS_FIXEDFILEINFO: the version
// numbers read from the "FileVersion" text, and "ProductVersion" where there
// is one; the file type VFT_APP for a program, VFT_DLL for a library);
// "\VarFileInfo\Translation" gives the language and code page pairs
// (WORD, WORD); "\StringFileInfo\<language><code page>\<name>" gives a
// zero-terminated text, its length counting the terminator. Names are
// compared without ASCII case. The texts are code page 932.
#pragma once

#include "platform/WinTypes.h"

constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;

struct VS_FIXEDFILEINFO
{
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000;
constexpr DWORD VS_FFI_FILEFLAGSMASK = 0x0000003F;
constexpr DWORD VFT_UNKNOWN = 0;
constexpr DWORD VFT_APP = 1;
constexpr DWORD VFT_DLL = 2;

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
