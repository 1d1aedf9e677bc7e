// The string tables of the program's modules. A module that carries string
// resources registers its table once at start-up; LoadString reads it.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <map>

// Replaces the table of `module` (nullptr: the program).
void RegisterStringTable(HINSTANCE module, std::map<UINT, CString> table);

// Copies the string, cut to `bufferMax` - 1 bytes without splitting a
// double-byte character, and gives its length; 0 when there is no such
// string (ERROR_RESOURCE_NAME_NOT_FOUND).
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int bufferMax);
// The whole string, however long; FALSE when there is none.
BOOL LoadResourceString(HINSTANCE module, UINT id, CString& text);
