// The class library's unbuffered binary file, on a Linux file descriptor.
// Failures of reading, writing and seeking raise CFileException by value;
// Open reports its failure by its result.
//
// Linux has no share modes: the share flags are accepted and change nothing.
// Replacing a user's file goes through CAtomicFile, not through this class.
//
// A file opened for reading only reads ahead in large blocks, so the small
// reads of an archive do not each cost a system call; positions and seeks
// are those of the bytes handed out.
#pragma once

#include "platform/WinTypes.h"
#include "platform/files/CFileException.h"
#include "platform/text/CString.h"

#include <cstddef>

class CFile
{
public:
    enum OpenFlags : UINT
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };

    enum SeekPosition : UINT
    {
        begin = 0,
        current = 1,
        end = 2,
    };

    enum BufferCommand : UINT
    {
        bufferRead,
        bufferWrite,
        bufferCommit,
        bufferCheck,
    };

    enum BufferFlags : UINT
    {
        bufferDirect = 0x01,
        bufferBlocking = 0x02,
    };

    CFile();
    // Raises CFileException when the file cannot be opened.
    CFile(LPCTSTR fileName, UINT openFlags);
    // Closes a file still open; errors are not reported any more.
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // FALSE when the file cannot be opened; `error` then tells why. A folder
    // is refused (accessDenied).
    virtual BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr);
    // Up to `count` bytes; fewer only at the end of the file.
    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    // The new position from the start; a position before the start is badSeek.
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG length);
    // Writes the file's data through to the disk.
    virtual void Flush();
    virtual void Close();
    // Closes without raising.
    virtual void Abort();

    // Reading in place, as archives use it: bufferCheck answers
    // bufferDirect when the file can hand out its own bytes; bufferRead
    // gives up to `count` bytes at the position without copying them and
    // moves the position past them, answering their number (0 at the end).
    // The bytes stay valid until the file is used again. A file that reads
    // ahead does this for reading only; other commands answer 0.
    virtual UINT GetBufferPtr(
        UINT command, UINT count = 0, void** start = nullptr, void** max = nullptr);

    virtual CString GetFilePath() const { return m_strFileName; }
    // The name after the last '/'.
    CString GetFileName() const;

    BOOL IsOpen() const { return m_fd >= 0; }

protected:
    // Raises the file exception for an errno value.
    [[noreturn]] void ThrowErrno(int error) const;

    int m_fd = -1;
    CString m_strFileName;

private:
    UINT ReadFromDescriptor(char* buffer, UINT count);
    // The bytes read ahead and not handed out yet.
    UINT ReadAheadBytes() const { return static_cast<UINT>(m_readAheadEnd - m_readAheadPos); }
    void DropReadAhead() { m_readAheadPos = m_readAheadEnd = 0; }

    void ReleaseReadAhead();

    char* m_readAhead = nullptr;
    std::size_t m_readAheadSize = 0;
    std::size_t m_readAheadPos = 0;
    std::size_t m_readAheadEnd = 0;
    // Where the descriptor stands while reading ahead, so that positions
    // and short seeks back need no system call.
    ULONGLONG m_descriptorPos = 0;
};
