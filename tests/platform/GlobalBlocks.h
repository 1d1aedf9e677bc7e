// Global memory blocks made from bytes and read back, for the clipboard, drag
// data and memory file tests.
#pragma once

#include "platform/memory/GlobalMemory.h"

#include <string>

inline HGLOBAL BlockOf(const std::string& bytes)
{
    return GlobalAllocCopy(GHND, bytes);
}

// "<none>" for a handle that is no live block.
inline std::string BytesOf(HGLOBAL block)
{
    std::string bytes;
    return GlobalCopyBytes(block, bytes) ? bytes : "<none>";
}
