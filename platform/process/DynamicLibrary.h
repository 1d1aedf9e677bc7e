// Loading libraries at run time on dlopen, dlsym and dlclose. Module handles
// are table values: loading a library that is already loaded gives its handle
// again and counts the load, and a stale handle fails safely.
#pragma once

#include "platform/WinTypes.h"

// A function of no known type: callers cast it to the export's real type.
// The type is void (*)() so that those casts are not taken for mistakes.
using FARPROC = void (*)();

// The path is a program path (code page 932); a name without '/' is looked
// for on the library path. Null (ERROR_MOD_NOT_FOUND) when it cannot be loaded.
HMODULE LoadLibraryA(LPCSTR path);
inline HMODULE LoadLibrary(LPCSTR path)
{
    return LoadLibraryA(path);
}
// Null (ERROR_PROC_NOT_FOUND) when the library exports no such name.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// FALSE (ERROR_INVALID_HANDLE) for a handle that is not loaded.
BOOL FreeLibrary(HMODULE module);
