/*
 * Holds a file's bytes in one growable heap block. m_nFileSize bytes are valid out of
 * m_nBufferSize allocated, and m_nPosition may lie past the end. Write and SetLength grow the
 * block through GrowFile in whole steps of the grow size, zeroing any gap; Read and GetBufferPtr
 * hand out bytes only up to the file size. Running out of memory or overflowing a size raises the
 * memory exception, and a seek before the start raises badSeek.
 */
#include "platform/files/CMemFile.h"

#include "platform/errors/CMemoryException.h"

#include <cstdlib>
#include <cstring>
#include <limits>

CMemFile::CMemFile(UINT growBytes)
    : m_nGrowBytes(growBytes)
{
}

CMemFile::~CMemFile()
{
    // Derived files free their own memory in their own destructors; by now
    // only the heap form is left.
    if (m_lpBuffer && m_bAutoDelete)
        CMemFile::Free(m_lpBuffer);
    m_lpBuffer = nullptr;
}

BYTE* CMemFile::Alloc(SIZE_T bytes)
{
    // A request for 0 bytes asks for 1, since malloc(0) may return null, which GrowFile would take
    // for failure.
    return static_cast<BYTE*>(std::malloc(bytes ? bytes : 1));
}

BYTE* CMemFile::Realloc(BYTE* block, SIZE_T bytes)
{
    return static_cast<BYTE*>(std::realloc(block, bytes ? bytes : 1));
}

void CMemFile::Free(BYTE* block)
{
    std::free(block);
}

void CMemFile::GrowFile(SIZE_T newLength)
{
    if (newLength <= m_nBufferSize)
        return;
    // A grow size of 0 means the block may never grow, so any growth is a memory failure.
    if (m_nGrowBytes == 0)
        AfxThrowMemoryException();
    // The next multiple of the grow size, counted from the current buffer.
    const SIZE_T steps = (newLength - m_nBufferSize + m_nGrowBytes - 1) / m_nGrowBytes;
    // Refuses a step count whose new size would overflow SIZE_T.
    if (steps > (std::numeric_limits<SIZE_T>::max() - m_nBufferSize) / m_nGrowBytes)
        AfxThrowMemoryException();
    // With a 1024-byte buffer, a grow size of 1024 and a new length of 2500: steps = ceil(1476 /
    // 1024) = 2, so the new size is 3072.
    const SIZE_T newSize = m_nBufferSize + steps * m_nGrowBytes;
    BYTE* buffer = m_lpBuffer ? Realloc(m_lpBuffer, newSize) : Alloc(newSize);
    if (!buffer)
        AfxThrowMemoryException();
    m_lpBuffer = buffer;
    m_nBufferSize = newSize;
}

UINT CMemFile::Read(void* buffer, UINT count)
{
    if (count == 0 || m_nPosition >= m_nFileSize)
        return 0;
    const SIZE_T available = m_nFileSize - m_nPosition;
    const UINT n = available < count ? static_cast<UINT>(available) : count;
    std::memcpy(buffer, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return n;
}

void CMemFile::Write(const void* buffer, UINT count)
{
    if (count == 0)
        return;
    // Position plus count must fit in SIZE_T, or the end would wrap.
    if (m_nPosition > std::numeric_limits<SIZE_T>::max() - count)
        AfxThrowMemoryException();
    const SIZE_T end = m_nPosition + count;
    GrowFile(end);
    // A write after a seek past the end leaves no stale bytes in the gap.
    if (m_nPosition > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    std::memcpy(m_lpBuffer + m_nPosition, buffer, count);
    m_nPosition = end;
    if (end > m_nFileSize)
        m_nFileSize = end;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from)
{
    LONGLONG base = 0;
    if (from == current)
        base = static_cast<LONGLONG>(m_nPosition);
    else if (from == end)
        base = static_cast<LONGLONG>(m_nFileSize);
    // Refuses a result before the start or past the LONGLONG range. A position past the end is
    // allowed and grows nothing until a write.
    if ((offset < 0 && base + offset < 0)
        || (offset > 0 && base > std::numeric_limits<LONGLONG>::max() - offset))
        AfxThrowFileException(CFileException::badSeek, ERROR_NEGATIVE_SEEK);
    m_nPosition = static_cast<SIZE_T>(base + offset);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG length)
{
    if (length > std::numeric_limits<SIZE_T>::max())
        AfxThrowMemoryException();
    const SIZE_T newLength = static_cast<SIZE_T>(length);
    GrowFile(newLength);
    // Growth is zero-filled. Shrinking keeps the block, and the position is pulled back to the new
    // end.
    if (newLength > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, newLength - m_nFileSize);
    if (m_nPosition > newLength)
        m_nPosition = newLength;
    m_nFileSize = newLength;
}

void CMemFile::Close()
{
    // Without m_bAutoDelete, the block is dropped but not freed, so it stays the caller's to free.
    if (m_lpBuffer && m_bAutoDelete)
        Free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nBufferSize = 0;
    m_nFileSize = 0;
    m_nPosition = 0;
}

UINT CMemFile::GetBufferPtr(UINT command, UINT count, void** start, void** max)
{
    // Memory can always hand out its own bytes.
    if (command == bufferCheck)
        return bufferDirect;
    if (command != bufferRead || !start || !max)
        return 0;
    const SIZE_T available = m_nPosition < m_nFileSize ? m_nFileSize - m_nPosition : 0;
    const UINT n = available < count ? static_cast<UINT>(available) : count;
    // At or past the end, both pointers are null and the position does not move.
    if (n == 0) {
        *start = *max = nullptr;
        return 0;
    }
    *start = m_lpBuffer + m_nPosition;
    *max = m_lpBuffer + m_nPosition + n;
    m_nPosition += n;
    return n;
}
