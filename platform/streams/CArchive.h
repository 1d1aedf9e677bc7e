// The class library's archive: a buffered binary stream over a CFile in one
// direction, with the class library's byte layout (numbers little-endian,
// strings with a length prefix), so data written by the Windows program reads
// here and the other way round.
//
// Errors are raised by value: CArchiveException for a read past the end of
// the data (endOfFile), data in no valid form (genericException) and use
// against the archive's direction (readOnly, writeOnly); CFileException from
// the file; CMemoryException when memory cannot be had.
#pragma once

#include "platform/WinTypes.h"
#include "platform/files/CFile.h"
#include "platform/streams/CArchiveException.h"
#include "platform/text/CString.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

class CArchive
{
public:
    enum Mode : UINT
    {
        store = 0,
        load = 1,
        bNoFlushOnDelete = 2,
        bNoByteSwap = 4,
    };

    // The file is not owned. A buffer below 16 bytes is taken as 16. A
    // loading archive reads in place from a file that offers it (memory
    // files, files opened for reading), a buffer's size at a time.
    CArchive(CFile* file, UINT mode, int bufferSize = 4096);
    // An archive that was not closed drops what it still buffers: bytes of
    // a store are written by Close only, so an error that unwinds past an
    // archive never writes half a record.
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsBufferEmpty() const { return m_pCur == m_pMax; }
    CFile* GetFile() const { return m_pFile; }

    // Up to `count` bytes; fewer only at the end of the data.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    // Storing: writes the buffered bytes to the file. Loading: gives the
    // unread buffered bytes back to the file (its position steps back).
    void Flush();
    // Flushes and detaches the file; the archive can do nothing more.
    void Close();
    // Detaches the file without writing anything.
    void Abort();

    // Loading: the bytes still to be read, buffered and in the file.
    ULONGLONG GetRemainingBytes() const;

    CArchive& operator<<(BYTE value);
    CArchive& operator<<(WORD value);
    CArchive& operator<<(DWORD value);
    CArchive& operator<<(ULONGLONG value);
    CArchive& operator<<(LONG value) { return *this << static_cast<DWORD>(value); }
    CArchive& operator<<(LONGLONG value) { return *this << static_cast<ULONGLONG>(value); }
    CArchive& operator>>(BYTE& value);
    CArchive& operator>>(WORD& value);
    CArchive& operator>>(DWORD& value);
    CArchive& operator>>(ULONGLONG& value);
    CArchive& operator>>(LONG& value);
    CArchive& operator>>(LONGLONG& value);

    // The archived string: the length prefix, then the bytes.
    void WriteStringBytes(const char* text, std::size_t length);
    // The archived string of `head` and `tail` one after the other, written
    // as the string of both would be, without putting them together first
    // where they fit the buffer: a record's line is its key and its value.
    void WriteStringBytes(std::string_view head, std::string_view tail)
    {
        if (!WriteShortStringBytes(head, tail))
            WriteJoinedStringBytes(head, tail);
    }
    // Reads one archived string into `text`; a wide string comes back in
    // code page 932. Every length is checked against the bytes that remain
    // before memory is taken for it.
    void ReadStringBytes(std::string& text);
    // The same as a view of the bytes, valid until the archive is used
    // again: into the buffer when the string lies there whole, otherwise
    // into `spill`. Spares large reads a copy of every line.
    std::string_view ReadStringView(std::string& spill)
    {
        std::string_view view;
        if (ReadBufferedStringView(view))
            return view;
        ReadStringBytes(spill);
        return spill;
    }
    // The fast half of ReadStringView: true, with the string read, when it
    // lies whole in the buffer; false, with nothing read, otherwise. The
    // view stays valid through further reads of this kind, until any other
    // read, Flush or Close.
    bool ReadBufferedStringView(std::string_view& view)
    {
        // A closed or aborted archive has nothing buffered.
        if (IsLoading() && m_pCur < m_pMax && *m_pCur < 0xFF) {
            const std::size_t length = *m_pCur;
            if (static_cast<std::size_t>(m_pMax - m_pCur) > length) {
                view = std::string_view(reinterpret_cast<const char*>(m_pCur + 1), length);
                m_pCur += 1 + length;
                return true;
            }
        }
        return false;
    }

    // Hands the strings that lie whole in the buffer, one after another, to
    // `take` (called with a std::string_view, returning bool) until it
    // returns false or the next string does not lie whole in the buffer;
    // true in the first case. The views are those of ReadBufferedStringView;
    // like it, this reads nothing before another read has filled the buffer.
    // The position is held in a local meanwhile, so that a loop over a
    // buffer of short strings costs little more than the caller's own work.
    template <typename Take> bool ReadBufferedStrings(Take&& take)
    {
        if (!IsLoading())
            return false;
        BYTE* const max = m_pMax;
        BYTE* cur = m_pCur;
        while (cur < max && *cur < 0xFF) {
            const std::size_t length = *cur;
            if (static_cast<std::size_t>(max - cur) <= length)
                break;
            const std::string_view view(reinterpret_cast<const char*>(cur + 1), length);
            cur += 1 + length;
            m_pCur = cur;
            if (!take(view))
                return true;
        }
        return false;
    }

private:
    // Makes at least `count` bytes readable in the buffer (count at most the
    // buffer size); endOfFile when the data ends first.
    void FillBuffer(UINT count);
    void CheckLoading() const;
    void CheckStoring() const;
    // Loading: endOfFile unless `bytes` bytes are still to be read.
    void RequireRemaining(ULONGLONG bytes);
    // Loading: exactly `count` bytes, or endOfFile.
    void ReadExactly(void* buffer, ULONGLONG count);
    [[noreturn]] void ThrowArchive(int cause) const;
    // The slow half of the two-part WriteStringBytes.
    void WriteJoinedStringBytes(std::string_view head, std::string_view tail);
    // A short string that fits the buffer goes in at once, its length in its
    // one byte: an archive of records is mostly such strings, and each a
    // call of its own. FALSE, writing nothing, for any other.
    bool WriteShortStringBytes(std::string_view head, std::string_view tail)
    {
        const std::size_t length = head.size() + tail.size();
        if (length >= 0xFF || !m_pFile || !IsStoring()
            || length >= static_cast<std::size_t>(m_pMax - m_pCur))
            return false;
        *m_pCur++ = static_cast<BYTE>(length);
        if (!head.empty())
            std::memcpy(m_pCur, head.data(), head.size());
        m_pCur += head.size();
        if (!tail.empty())
            std::memcpy(m_pCur, tail.data(), tail.size());
        m_pCur += tail.size();
        return true;
    }

    // Loading from a file that hands out its own bytes: the buffer
    // pointers look into the file instead of a copy.
    void NextDirectWindow(UINT count);

    CFile* m_pFile;
    UINT m_nMode;
    UINT m_nBufSize;
    bool m_bDirectBuffer = false;
    std::unique_ptr<BYTE[]> m_buffer;
    BYTE* m_pCur;
    BYTE* m_pMax;
};

CArchive& operator<<(CArchive& archive, const CString& text);
CArchive& operator>>(CArchive& archive, CString& text);
