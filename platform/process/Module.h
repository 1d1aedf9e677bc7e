// Module handles and file names: the program, and each shared library of the
// process. A handle is a table entry, never an address, so a handle of a
// library that has been unloaded fails safely.
#pragma once

#include "platform/WinTypes.h"

constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x00000001;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x00000002;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x00000004;

// nullptr gives the program; a name gives the loaded library with that file
// name (or full path).
HMODULE GetModuleHandleA(LPCSTR moduleName);
// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, `moduleNameOrAddress` is an
// address inside the module: code in a library passes one of its own
// functions to find its library. Modules are never unloaded by this call.
BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleNameOrAddress, HMODULE* module);
// The full path of the module's file (nullptr: the program). A buffer that is
// too small receives the cut text, and the result is then `size` with
// ERROR_INSUFFICIENT_BUFFER; 0 on failure.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
