// Global memory blocks made from bytes and read back, for the clipboard and
// drag data tests.
#pragma once

#include "platform/GlobalMemory.h"

#include <cstring>
#include <string>

inline HGLOBAL BlockOf(const std::string& bytes)
{
    HGLOBAL block = GlobalAlloc(GHND, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// "<none>" for a block that cannot be locked.
inline std::string BytesOf(HGLOBAL block)
{
    const auto* data = static_cast<const char*>(GlobalLock(block));
    if (!data)
        return "<none>";
    std::string bytes(data, GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}
