// Data sets in global memory blocks, the form in which the clipboard, drag
// and drop and the plug-in library take them: the lines as archived strings,
// back to back.
#pragma once

#include "model/QbData.h"
#include "platform/WinTypes.h"

// The result of the data set's Load on the block's content. The block is
// taken over from the call on: it is unlocked and freed when the function
// returns, also when an error (CArchiveException, CMemoryException) passes
// through it. Callers must not free it again.
BOOL LoadDataFromGlobal(HGLOBAL block, CQbData& data);
// The result of the data set's Save. On TRUE `block` is a new moveable,
// shareable block owned by the caller, grown in steps of 4096 bytes (the
// bytes after the data are zero); on FALSE nothing was written and `block`
// is null. On an error no block is left behind.
BOOL SaveDataToGlobal(HGLOBAL& block, CQbData& data);
