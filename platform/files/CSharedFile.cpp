/*
 * Backs the memory file with one global memory block: the base class's buffer handling goes
 * through the Alloc, Realloc and Free overrides, which keep the block's handle in m_hGlobalMemory
 * and hand back its locked address. GrowFile refuses to enlarge a block taken over without
 * permission to grow. Detach passes the block out and leaves the file empty, and SetHandle takes a
 * block in and sizes the file to it.
 */
#include "platform/files/CSharedFile.h"

#include "platform/errors/CMemoryException.h"

CSharedFile::CSharedFile(UINT allocFlags, UINT growBytes)
    : CMemFile(growBytes)
    , m_nAllocFlags(allocFlags)
{
}

CSharedFile::~CSharedFile()
{
    Close();
}

BYTE* CSharedFile::Alloc(SIZE_T bytes)
{
    HGLOBAL block = GlobalAlloc(m_nAllocFlags, bytes);
    if (!block)
        return nullptr;
    BYTE* data = static_cast<BYTE*>(GlobalLock(block));
    if (!data) {
        GlobalFree(block);
        return nullptr;
    }
    // The handle is stored only after the lock worked, so a block whose lock failed is never
    // recorded for Free.
    m_hGlobalMemory = block;
    return data;
}

BYTE* CSharedFile::Realloc(BYTE*, SIZE_T bytes)
{
    // A locked block cannot move, so it is unlocked around the resize and
    // locked again whether the resize worked or not.
    GlobalUnlock(m_hGlobalMemory);
    HGLOBAL resized = GlobalReAlloc(m_hGlobalMemory, bytes, GMEM_MOVEABLE);
    BYTE* data = static_cast<BYTE*>(GlobalLock(m_hGlobalMemory));
    return resized ? data : nullptr;
}

void CSharedFile::Free(BYTE*)
{
    if (!m_hGlobalMemory)
        return;
    GlobalUnlock(m_hGlobalMemory);
    GlobalFree(m_hGlobalMemory);
    m_hGlobalMemory = nullptr;
}

void CSharedFile::GrowFile(SIZE_T newLength)
{
    // Only growth past the current buffer is refused; writes within it still succeed when growing
    // is off.
    if (newLength > m_nBufferSize && !m_bAllowGrow)
        AfxThrowMemoryException();
    CMemFile::GrowFile(newLength);
}

HGLOBAL CSharedFile::Detach()
{
    HGLOBAL block = m_hGlobalMemory;
    if (block)
        GlobalUnlock(block);
    m_hGlobalMemory = nullptr;
    m_lpBuffer = nullptr;
    m_nBufferSize = 0;
    m_nFileSize = 0;
    m_nPosition = 0;
    m_bAllowGrow = TRUE;
    return block;
}

void CSharedFile::SetHandle(HGLOBAL block, BOOL allowGrow)
{
    // Close runs first so a block the file already holds is released before the new one is taken.
    Close();
    BYTE* data = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
    m_bAllowGrow = allowGrow;
    m_bAutoDelete = TRUE;
    if (!data)
        return;
    m_hGlobalMemory = block;
    m_lpBuffer = data;
    m_nBufferSize = m_nFileSize = GlobalSize(block);
    m_nPosition = 0;
}
