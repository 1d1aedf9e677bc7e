// The class library's memory file over a global memory block, the form in
// which the clipboard, drag and drop and the plug-ins exchange data. The
// file keeps its block locked while it works in it.
#pragma once

#include "platform/files/CMemFile.h"
#include "platform/memory/GlobalMemory.h"

class CSharedFile : public CMemFile
{
public:
    explicit CSharedFile(UINT allocFlags = GMEM_DDESHARE | GMEM_MOVEABLE, UINT growBytes = 4096);
    // Unlocks and frees the block the file still holds.
    ~CSharedFile() override;

    // Hands the block, unlocked, to the caller (null when none was
    // allocated) and leaves the file empty. The block's size is the buffer
    // size, so it may be longer than the data; the rest is zero.
    HGLOBAL Detach();
    // Takes over the block: the file's length is the block's size, and the
    // file frees the block when it is closed or destroyed. Without
    // `allowGrow` a write past the block raises CMemoryException. A handle
    // that is not a live block gives an empty file.
    void SetHandle(HGLOBAL block, BOOL allowGrow = TRUE);

protected:
    BYTE* Alloc(SIZE_T bytes) override;
    BYTE* Realloc(BYTE* block, SIZE_T bytes) override;
    void Free(BYTE* block) override;
    void GrowFile(SIZE_T newLength) override;

    UINT m_nAllocFlags;
    HGLOBAL m_hGlobalMemory = nullptr;
    BOOL m_bAllowGrow = TRUE;
};
