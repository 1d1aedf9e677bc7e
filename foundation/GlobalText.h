// Zero-terminated texts in global memory blocks, the form in which clipboard
// and drag data travel.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

// The text up to the first zero byte, never past the block's size (a block
// without a zero gives all its bytes); "" when the block cannot be locked.
CString TextFromGlobal(HGLOBAL block);
// A new block (moveable, zeroed, shared) holding the text and its zero; null
// for an empty text or when no block can be had. The caller hands it on.
HGLOBAL TextToGlobal(const CString& text);
