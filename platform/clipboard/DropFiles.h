// The shell's reading of a CF_HDROP block (DROPFILES, ClipboardFormats.h).
// Blocks come from other programs: every read stays inside the block, and a
// block whose header points outside it lists no file.
#pragma once

#include "platform/WinTypes.h"

using HDROP = HGLOBAL;

// With `index` 0xFFFFFFFF: the number of files. Otherwise the length of the
// file's name in bytes (code page 932, without its zero); with a buffer, the
// name cut to `size` - 1 bytes (never through a double-byte character) and
// its zero are copied and the length copied is the answer. 0 for an index
// past the list.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size);
