/*
 * Copies text out of and into global memory blocks, holding each block's lock only while copying
 * and unlocking it before returning.
 */
#include "foundation/GlobalText.h"

#include "platform/memory/GlobalMemory.h"

#include <cstring>

CString TextFromGlobal(HGLOBAL block)
{
    const auto* data = static_cast<const char*>(GlobalLock(block));
    if (!data)
        return CString();
    SIZE_T size = GlobalSize(block);
    const void* zero = std::memchr(data, '\0', size);
    // For example, a 16-byte block holding five text bytes followed by zeros gives a length of 5.
    SIZE_T length = zero ? static_cast<SIZE_T>(static_cast<const char*>(zero) - data) : size;
    CString text(std::string(data, length));
    GlobalUnlock(block);
    return text;
}

HGLOBAL TextToGlobal(const CString& text)
{
    if (text.IsEmpty())
        return nullptr;
    // One more than the length, so the memcpy below also copies the string's terminating zero.
    SIZE_T size = static_cast<SIZE_T>(text.GetLength()) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, size);
    if (!block)
        return nullptr;
    void* data = GlobalLock(block);
    if (!data) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(data, text.GetString(), size);
    GlobalUnlock(block);
    return block;
}
