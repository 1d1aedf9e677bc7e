// The request another process sends a running editor's main window in one
// WM_COPYDATA: a property-list text with "TITLE", "URL" and "OPTION" in the
// program's code page, ended by a zero byte that cbData counts; dwData says
// what to do with the page.
#pragma once

#include "platform/WinTypes.h"

// Add the page as a new entry.
constexpr ULONG_PTR COPYDATA_ADDOBJECT = 1;
// Add it and save it: downloaded when OPTION is empty, else the selection
// at the screen point "x,y" that OPTION names is captured.
constexpr ULONG_PTR COPYDATA_SAVEOBJECT = 2;
