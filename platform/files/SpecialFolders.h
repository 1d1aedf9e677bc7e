// The shell's special folders: the user's documents folder is the XDG
// documents folder (~/Documents unless the user named another), Favorites is
// ~/Favorites.
#pragma once

#include "platform/WinTypes.h"

constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_MYDOCUMENTS = CSIDL_PERSONAL;
constexpr int CSIDL_FAVORITES = 0x0006;

// `path` holds MAX_PATH bytes and receives the folder without a trailing
// '/'. With `create` a missing folder is made (with its parents). FALSE for
// another folder id, without a home folder, or when the folder is missing
// and cannot (or must not) be made.
BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int folder, BOOL create);
