/*
 * Implements the archive's buffered stream with its little-endian numbers and length-prefixed
 * strings. When loading, m_pCur to m_pMax are the unread bytes, held either in the archive's own
 * buffer or in a window into the file's memory when the file offers direct access. When storing,
 * the same pointers bound the free room in the buffer, and Flush writes what lies before m_pCur.
 * Numbers are read through FillBuffer, which makes their bytes contiguous. Strings go through
 * ReadStringBytes, which decodes the escalating length prefix and checks it against the bytes that
 * remain before it copies.
 */
#include "platform/streams/CArchive.h"

#include "platform/errors/CMemoryException.h"
#include "platform/text/CodePage.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Leaves room for the 8 bytes of the largest number, which FillBuffer must hold contiguously.
constexpr UINT kMinimumBuffer = 16;
// A wide string starts with this 16-bit value where a length would stand.
constexpr WORD kWideStringMark = 0xFFFE;
// Reading in place takes windows of at least this size: each window's end
// cuts a string that then takes the slow path, and a window costs the
// archive nothing but pointers.
constexpr UINT kDirectWindow = 64 * 1024;

} // namespace

// A bufferSize below 16, a negative one included, becomes 16.
CArchive::CArchive(CFile* file, UINT mode, int bufferSize)
    : m_pFile(file)
    , m_nMode(mode)
    , m_nBufSize(bufferSize < static_cast<int>(kMinimumBuffer) ? kMinimumBuffer
                                                               : static_cast<UINT>(bufferSize))
{
    // The direct mode is used only when loading and only when the file reports bufferDirect.
    m_bDirectBuffer = IsLoading() && m_pFile
        && (m_pFile->GetBufferPtr(CFile::bufferCheck) & CFile::bufferDirect) != 0;
    // Reading in place needs no buffer of its own.
    if (m_bDirectBuffer && m_nBufSize < kDirectWindow)
        m_nBufSize = kDirectWindow;
    if (!m_bDirectBuffer) {
        m_buffer.reset(new (std::nothrow) BYTE[m_nBufSize]);
        if (!m_buffer)
            AfxThrowMemoryException();
    }
    // With a direct buffer m_buffer is null, so both pointers start null and equal. Loading starts
    // empty; storing starts with the whole buffer as room.
    m_pCur = m_buffer.get();
    m_pMax = IsLoading() ? m_buffer.get() : m_buffer.get() + m_nBufSize;
}

// Steps the file back over the unread bytes and asks for a new window from there, so a number cut
// off at the old window's end lies whole in the new one. A null start means the data is exhausted,
// and the window becomes empty.
void CArchive::NextDirectWindow(UINT count)
{
    // The unread bytes are given back, so the next window starts with them.
    const UINT unread = static_cast<UINT>(m_pMax - m_pCur);
    if (unread > 0)
        m_pFile->Seek(-static_cast<LONGLONG>(unread), CFile::current);
    void* start = nullptr;
    void* max = nullptr;
    m_pFile->GetBufferPtr(CFile::bufferRead, count, &start, &max);
    if (!start) {
        m_pCur = m_pMax = m_buffer.get();
        return;
    }
    m_pCur = static_cast<BYTE*>(start);
    m_pMax = static_cast<BYTE*>(max);
}

CArchive::~CArchive() = default;

// The exception carries the file's path, or null once the archive is detached.
void CArchive::ThrowArchive(int cause) const
{
    AfxThrowArchiveException(cause, m_pFile ? m_pFile->GetFilePath().GetString() : nullptr);
}

void CArchive::CheckLoading() const
{
    if (!m_pFile)
        ThrowArchive(CArchiveException::genericException);
    if (!IsLoading())
        ThrowArchive(CArchiveException::writeOnly);
}

void CArchive::CheckStoring() const
{
    if (!m_pFile)
        ThrowArchive(CArchiveException::genericException);
    if (IsLoading())
        ThrowArchive(CArchiveException::readOnly);
}

void CArchive::FillBuffer(UINT count)
{
    CheckLoading();
    // Example: with a 4096-byte buffer, 3 bytes unread and count 4, the 3 bytes move to the front
    // and up to 4093 more are read; if the file gives nothing, 3 < 4 raises endOfFile.
    const UINT unread = static_cast<UINT>(m_pMax - m_pCur);
    if (unread >= count)
        return;
    if (m_bDirectBuffer) {
        // Every window holds at least a number's bytes, so a short one is
        // the end of the data.
        NextDirectWindow(count > m_nBufSize ? count : m_nBufSize);
        if (static_cast<UINT>(m_pMax - m_pCur) < count)
            ThrowArchive(CArchiveException::endOfFile);
        return;
    }
    BYTE* start = m_buffer.get();
    if (unread > 0 && m_pCur != start)
        std::memmove(start, m_pCur, unread);
    m_pCur = start;
    m_pMax = start + unread;
    const UINT read = m_pFile->Read(m_pMax, m_nBufSize - unread);
    m_pMax += read;
    if (unread + read < count)
        ThrowArchive(CArchiveException::endOfFile);
}

// A short count at the end of the data is not an error here, unlike in FillBuffer.
UINT CArchive::Read(void* buffer, UINT count)
{
    CheckLoading();
    BYTE* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        UINT unread = static_cast<UINT>(m_pMax - m_pCur);
        if (unread == 0 && m_bDirectBuffer) {
            NextDirectWindow(m_nBufSize);
            unread = static_cast<UINT>(m_pMax - m_pCur);
            if (unread == 0)
                break;
        }
        if (unread == 0) {
            // Large reads go to the file directly; small ones through the buffer.
            if (count - done >= m_nBufSize) {
                const UINT read = m_pFile->Read(out + done, count - done);
                done += read;
                break;
            }
            m_pCur = m_pMax = m_buffer.get();
            const UINT read = m_pFile->Read(m_pMax, m_nBufSize);
            if (read == 0)
                break;
            m_pMax += read;
            unread = read;
        }
        const UINT n = unread < count - done ? unread : count - done;
        std::memcpy(out + done, m_pCur, n);
        m_pCur += n;
        done += n;
    }
    return done;
}

// When the bytes do not fit the room, the buffer is flushed first to keep their order. Then a
// chunk of at least the buffer's size goes straight to the file, and a smaller one fits the
// emptied buffer.
void CArchive::Write(const void* buffer, UINT count)
{
    CheckStoring();
    const BYTE* in = static_cast<const BYTE*>(buffer);
    const UINT room = static_cast<UINT>(m_pMax - m_pCur);
    if (count <= room) {
        std::memcpy(m_pCur, in, count);
        m_pCur += count;
        return;
    }
    Flush();
    if (count >= m_nBufSize) {
        m_pFile->Write(in, count);
        return;
    }
    std::memcpy(m_pCur, in, count);
    m_pCur += count;
}

void CArchive::Flush()
{
    if (!m_pFile)
        return;
    BYTE* start = m_buffer.get();
    if (IsLoading()) {
        if (m_pMax != m_pCur)
            m_pFile->Seek(-static_cast<LONGLONG>(m_pMax - m_pCur), CFile::current);
        // In the direct mode start is null, so the window is dropped and the next read asks the
        // file for a new one.
        m_pCur = m_pMax = start;
        return;
    }
    if (m_pCur != start) {
        const UINT count = static_cast<UINT>(m_pCur - start);
        // The buffer counts as written before the file is asked, so an error
        // raised by the file never writes the same bytes twice.
        m_pCur = start;
        m_pFile->Write(start, count);
    }
}

void CArchive::Close()
{
    if (!m_pFile)
        return;
    Flush();
    // With m_pFile null, CheckLoading and CheckStoring raise genericException, so later reads and
    // writes fail.
    m_pFile = nullptr;
}

void CArchive::Abort()
{
    m_pFile = nullptr;
    // Resets the pointers so nothing buffered is read or written afterwards.
    m_pCur = m_buffer.get();
    m_pMax = IsLoading() ? m_pCur : m_pCur + m_nBufSize;
}

ULONGLONG CArchive::GetRemainingBytes() const
{
    CheckLoading();
    const ULONGLONG length = m_pFile->GetLength();
    const ULONGLONG position = m_pFile->GetPosition();
    // The unread buffered bytes are added to what lies past the file's position; a position past
    // the end counts as none left.
    const ULONGLONG inFile = position < length ? length - position : 0;
    return inFile + static_cast<ULONGLONG>(m_pMax - m_pCur);
}

// Checks a length before any memory is taken: a length that fits the buffer is proved by filling
// the buffer (which raises endOfFile), and a longer one is compared with GetRemainingBytes, so a
// corrupt 4-byte length of 100000000 in a small file fails here.
void CArchive::RequireRemaining(ULONGLONG bytes)
{
    if (bytes <= static_cast<ULONGLONG>(m_pMax - m_pCur))
        return;
    // What fits the buffer is read into it; only longer texts ask the file.
    if (bytes <= m_nBufSize) {
        if (!m_bDirectBuffer) {
            FillBuffer(static_cast<UINT>(bytes));
            return;
        }
        NextDirectWindow(m_nBufSize);
        if (bytes <= static_cast<ULONGLONG>(m_pMax - m_pCur))
            return;
    }
    if (bytes > GetRemainingBytes())
        ThrowArchive(CArchiveException::endOfFile);
}

void CArchive::ReadExactly(void* buffer, ULONGLONG count)
{
    // A 4-byte length may name more bytes than one Read takes.
    BYTE* out = static_cast<BYTE*>(buffer);
    while (count > 0) {
        // Chunks of at most 2^30 bytes keep each count within a UINT.
        const UINT chunk = count > 0x40000000 ? 0x40000000 : static_cast<UINT>(count);
        if (Read(out, chunk) != chunk)
            ThrowArchive(CArchiveException::endOfFile);
        out += chunk;
        count -= chunk;
    }
}

CArchive& CArchive::operator<<(BYTE value)
{
    Write(&value, 1);
    return *this;
}

CArchive& CArchive::operator<<(WORD value)
{
    // Low byte first, whatever the host's byte order.
    const BYTE bytes[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
    Write(bytes, sizeof bytes);
    return *this;
}

CArchive& CArchive::operator<<(DWORD value)
{
    BYTE bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<BYTE>(value >> (8 * i));
    Write(bytes, sizeof bytes);
    return *this;
}

CArchive& CArchive::operator<<(ULONGLONG value)
{
    BYTE bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<BYTE>(value >> (8 * i));
    Write(bytes, sizeof bytes);
    return *this;
}

CArchive& CArchive::operator>>(BYTE& value)
{
    FillBuffer(1);
    value = *m_pCur++;
    return *this;
}

CArchive& CArchive::operator>>(WORD& value)
{
    FillBuffer(2);
    value = static_cast<WORD>(m_pCur[0] | (m_pCur[1] << 8));
    m_pCur += 2;
    return *this;
}

CArchive& CArchive::operator>>(DWORD& value)
{
    FillBuffer(4);
    value = 0;
    // Built from the last byte down: the bytes 01 02 03 04 give 0x04030201.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | m_pCur[i];
    m_pCur += 4;
    return *this;
}

CArchive& CArchive::operator>>(ULONGLONG& value)
{
    FillBuffer(8);
    value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | m_pCur[i];
    m_pCur += 8;
    return *this;
}

CArchive& CArchive::operator>>(LONG& value)
{
    DWORD raw;
    *this >> raw;
    // The raw bits are reinterpreted as signed, so 0xFFFFFFFF reads as -1.
    value = static_cast<LONG>(raw);
    return *this;
}

CArchive& CArchive::operator>>(LONGLONG& value)
{
    ULONGLONG raw;
    *this >> raw;
    value = static_cast<LONGLONG>(raw);
    return *this;
}

void CArchive::WriteStringBytes(const char* text, std::size_t length)
{
    if (WriteShortStringBytes(std::string_view(text, length), std::string_view()))
        return;
    // 0xFFFF in a shorter field says a longer field follows; 0xFFFE would
    // read as the mark of a wide string, so that length takes four bytes.
    if (length < 0xFF) {
        *this << static_cast<BYTE>(length);
    } else if (length < 0xFFFE) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(length);
    } else if (length < 0xFFFFFFFF) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(length);
    } else {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF)
              << static_cast<DWORD>(0xFFFFFFFF) << static_cast<ULONGLONG>(length);
    }
    // Written in chunks because Write takes a UINT while the length is a size_t.
    while (length > 0) {
        const UINT chunk = length > 0x40000000 ? 0x40000000 : static_cast<UINT>(length);
        Write(text, chunk);
        text += chunk;
        length -= chunk;
    }
}

void CArchive::WriteJoinedStringBytes(std::string_view head, std::string_view tail)
{
    // The two views are joined for the general path, which takes one contiguous text.
    std::string joined;
    joined.reserve(head.size() + tail.size());
    joined.append(head);
    joined.append(tail);
    WriteStringBytes(joined.data(), joined.size());
}

void CArchive::ReadStringBytes(std::string& text)
{
    // The common case, a short text whole in the buffer, takes no call.
    if (IsLoading() && m_pCur < m_pMax && *m_pCur < 0xFF) {
        const std::size_t length = *m_pCur;
        if (static_cast<std::size_t>(m_pMax - m_pCur) > length) {
            text.assign(reinterpret_cast<const char*>(m_pCur + 1), length);
            m_pCur += 1 + length;
            return;
        }
    }
    CheckLoading();
    std::size_t unitSize = 1;
    ULONGLONG length = 0;
    BYTE byteLength;
    *this >> byteLength;
    if (byteLength < 0xFF) {
        length = byteLength;
    } else {
        WORD wordLength;
        *this >> wordLength;
        bool decided = false;
        // After the mark, the wide text's own prefix follows and climbs through the same steps,
        // counting 2-byte units.
        if (wordLength == kWideStringMark) {
            unitSize = 2;
            *this >> byteLength;
            if (byteLength < 0xFF) {
                length = byteLength;
                decided = true;
            } else {
                *this >> wordLength;
            }
        }
        if (!decided) {
            if (wordLength < 0xFFFF) {
                length = wordLength;
            } else {
                DWORD dwordLength;
                *this >> dwordLength;
                if (dwordLength < 0xFFFFFFFF) {
                    length = dwordLength;
                } else {
                    *this >> length;
                    // The class library refuses an 8-byte count beyond a
                    // signed 32-bit number as malformed; the shorter forms
                    // are checked against the data like any other length.
                    if (length > static_cast<ULONGLONG>(std::numeric_limits<std::int32_t>::max()))
                        ThrowArchive(CArchiveException::genericException);
                }
            }
        }
    }
    // Every length reaching here is at most 0xFFFFFFFE, so doubling it for a wide string does not
    // overflow.
    const ULONGLONG bytes = length * unitSize;
    RequireRemaining(bytes);

    if (unitSize == 1) {
        // Bytes already in the buffer are copied at once; a longer text is read into the string
        // without passing through the buffer.
        if (bytes <= static_cast<ULONGLONG>(m_pMax - m_pCur)) {
            text.assign(reinterpret_cast<const char*>(m_pCur), static_cast<std::size_t>(bytes));
            m_pCur += bytes;
            return;
        }
        text.resize(static_cast<std::size_t>(bytes));
        ReadExactly(&text[0], bytes);
        return;
    }
    std::u16string wide(static_cast<std::size_t>(length), u'\0');
    std::string raw(static_cast<std::size_t>(bytes), '\0');
    if (bytes > 0)
        ReadExactly(&raw[0], bytes);
    // Each unit is put together low byte first, and the whole text is then converted by
    // Utf16ToCp932.
    for (std::size_t i = 0; i < wide.size(); ++i) {
        wide[i] = static_cast<char16_t>(static_cast<unsigned char>(raw[2 * i])
            | (static_cast<unsigned char>(raw[2 * i + 1]) << 8));
    }
    text = Utf16ToCp932(wide);
}

CArchive& operator<<(CArchive& archive, const CString& text)
{
    archive.WriteStringBytes(text.GetString(), text.Str().size());
    return archive;
}

CArchive& operator>>(CArchive& archive, CString& text)
{
    archive.ReadStringBytes(text.Str());
    return archive;
}
