// The process's table of registered names: window messages and clipboard
// formats share it, as they share one atom table on Windows, so one name gives
// one number from 0xC000 up whichever function registers it.
#pragma once

#include "platform/WinTypes.h"

#include <string>

// The number of the name (ASCII letters compared without case); 0 for an
// empty name or when the range is used up.
UINT RegisterAtomName(const char* name);
// The name registered under `atom`; FALSE when there is none.
BOOL GetAtomName(UINT atom, std::string* name);
