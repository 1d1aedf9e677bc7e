// The request by which the automation server hands a page to an editor's
// main window: WM_COPYDATA with wParam 0, dwData one of the codes below, and
// a property-list text with "TITLE", "URL" and "OPTION" (the further text of
// a save request) in the ANSI code page, followed by one zero byte that
// cbData counts.
#pragma once

#include "platform/WinTypes.h"

constexpr ULONG_PTR COPYDATA_ADDOBJECT = 1;
constexpr ULONG_PTR COPYDATA_SAVEOBJECT = 2;
