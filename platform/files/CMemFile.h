// The class library's file in memory. It grows in steps of its grow size;
// with a grow size of 0 it never grows, and a write past its buffer raises
// CMemoryException. A seek before the start raises CFileException (badSeek).
#pragma once

#include "platform/files/CFile.h"

class CMemFile : public CFile
{
public:
    explicit CMemFile(UINT growBytes = 1024);
    ~CMemFile() override;

    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return m_nPosition; }
    ULONGLONG GetLength() const override { return m_nFileSize; }
    void SetLength(ULONGLONG length) override;
    void Flush() override { }
    // Reading in place is always possible: bufferRead hands out the file's
    // own memory.
    UINT GetBufferPtr(
        UINT command, UINT count = 0, void** start = nullptr, void** max = nullptr) override;
    // Frees the buffer when the file owns it.
    void Close() override;
    void Abort() override { Close(); }

    // The size of the buffer behind the file (at least its length).
    SIZE_T GetBufferSize() const { return m_nBufferSize; }

protected:
    // The memory the file works in. Null when it cannot be had.
    virtual BYTE* Alloc(SIZE_T bytes);
    virtual BYTE* Realloc(BYTE* block, SIZE_T bytes);
    virtual void Free(BYTE* block);
    // Makes the buffer hold at least `newLength` bytes, in steps of the
    // grow size; raises CMemoryException when it cannot.
    virtual void GrowFile(SIZE_T newLength);

    UINT m_nGrowBytes;
    SIZE_T m_nPosition = 0;
    SIZE_T m_nBufferSize = 0;
    SIZE_T m_nFileSize = 0;
    BYTE* m_lpBuffer = nullptr;
    BOOL m_bAutoDelete = TRUE;
};
