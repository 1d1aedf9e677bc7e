/*
 * Implements the text-mode streams. The read buffer pulls raw bytes from a file descriptor into
 * m_raw, and underflow turns CR LF into LF as it copies them into m_text, the get area the istream
 * reads. The write buffer collects text in m_text, expands each LF to CR LF when it flushes, and
 * hands the bytes to a CAtomicFile that replaces the target only on Commit. CTextFileInput and
 * CTextFileOutput bind these buffers to streams and turn their failures into failbit, with output
 * keeping the errno in m_error.
 */
#include "platform/streams/TextFileStream.h"

#include "platform/errors/ErrorText.h"
#include "platform/text/CodePage.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CTextFileReadBuffer::CTextFileReadBuffer()
{
    setg(m_text, m_text, m_text);
}

CTextFileReadBuffer::~CTextFileReadBuffer()
{
    Close();
}

int CTextFileReadBuffer::Open(const char* path)
{
    Close();
    std::string fsPath = ToFileSystemPath(path ? path : "");
    int fd = ::open(fsPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        SetLastError(ErrorFromErrno(error, fsPath));
        return error;
    }
    struct stat st;
    // A folder may open read-only, so fstat rejects it here; a failing fstat takes the same path
    // and also reports EISDIR.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return EISDIR;
    }
    m_fd = fd;
    // Fill stops for good once m_endOfFile is set, so each new file must clear it.
    m_endOfFile = false;
    m_rawBegin = m_rawEnd = 0;
    setg(m_text, m_text, m_text);
    return 0;
}

void CTextFileReadBuffer::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_rawBegin = m_rawEnd = 0;
    setg(m_text, m_text, m_text);
}

// Appends more file bytes after the unread ones; false at the end of the file
// or on a read error (which ends the text like the end of the file).
bool CTextFileReadBuffer::Fill()
{
    if (m_endOfFile || m_fd < 0)
        return false;
    // Unread bytes move to the front so read appends after them; a CR left last stays next to the
    // byte that follows it.
    if (m_rawBegin > 0) {
        std::memmove(m_raw, m_raw + m_rawBegin, m_rawEnd - m_rawBegin);
        m_rawEnd -= m_rawBegin;
        m_rawBegin = 0;
    }
    while (true) {
        ssize_t n = ::read(m_fd, m_raw + m_rawEnd, sizeof m_raw - m_rawEnd);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_endOfFile = true;
            return false;
        }
        m_rawEnd += static_cast<std::size_t>(n);
        return true;
    }
}

CTextFileReadBuffer::int_type CTextFileReadBuffer::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (m_fd < 0)
        return traits_type::eof();
    std::size_t out = 0;
    // Each pass consumes one or two raw bytes and writes exactly one text byte, so out stays
    // within m_text.
    while (out < sizeof m_text) {
        if (m_rawBegin == m_rawEnd && !Fill())
            break;
        char c = m_raw[m_rawBegin];
        if (c == '\r') {
            // A CR at the end of what was read needs the next byte to decide.
            if (m_rawBegin + 1 == m_rawEnd && !Fill()) {
                // With no byte after it at the end of the file, the CR is kept as a CR.
                m_text[out++] = '\r';
                ++m_rawBegin;
                continue;
            }
            // A following byte is present here: CR LF becomes one LF, and a lone CR falls through
            // and is copied.
            if (m_raw[m_rawBegin + 1] == '\n') {
                m_text[out++] = '\n';
                m_rawBegin += 2;
                continue;
            }
        }
        m_text[out++] = c;
        ++m_rawBegin;
    }
    setg(m_text, m_text, m_text + out);
    // No text produced means the file is exhausted, which the stream sees as end of file.
    return out == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
}

CTextFileWriteBuffer::CTextFileWriteBuffer()
{
    setp(m_text, m_text + sizeof m_text);
}

int CTextFileWriteBuffer::Open(const char* path)
{
    Abort();
    if (!m_file.Open(path)) {
        SetLastError(ErrorFromErrno(m_file.GetErrno()));
        return m_file.GetErrno();
    }
    return 0;
}

bool CTextFileWriteBuffer::FlushText()
{
    const char* p = pbase();
    const char* end = pptr();
    // The put area is reset before the write, so its text is dropped even when the write fails.
    setp(m_text, m_text + sizeof m_text);
    // Every LF becomes CR LF, so the text takes at most twice its bytes; it
    // goes to the file in one write rather than two for each line.
    char out[2 * sizeof m_text];
    std::size_t length = 0;
    while (p < end) {
        const char* lf
            = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* stop = lf ? lf : end;
        std::memcpy(out + length, p, static_cast<std::size_t>(stop - p));
        length += static_cast<std::size_t>(stop - p);
        if (!lf)
            break;
        out[length++] = '\r';
        out[length++] = '\n';
        p = lf + 1;
    }
    // An empty buffer counts as flushed without a write. For "a\nb", out holds a, CR, LF, b and
    // length is 4.
    return length == 0 || m_file.Write(out, length);
}

CTextFileWriteBuffer::int_type CTextFileWriteBuffer::overflow(int_type ch)
{
    // The put area is full when this runs; its text goes out first, then ch becomes the first byte
    // of the emptied area.
    if (!m_file.IsOpen() || !FlushText())
        return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
    }
    return traits_type::not_eof(ch);
}

int CTextFileWriteBuffer::sync()
{
    if (!m_file.IsOpen())
        return -1;
    return FlushText() ? 0 : -1;
}

int CTextFileWriteBuffer::Commit()
{
    if (!m_file.IsOpen())
        return m_file.GetErrno() ? m_file.GetErrno() : EBADF;
    bool flushed = FlushText();
    // Whether the flush or the commit failed, m_file is aborted so the target keeps its old
    // content; EIO is used when no errno was recorded.
    if (!flushed || !m_file.Commit()) {
        int error = m_file.GetErrno() ? m_file.GetErrno() : EIO;
        m_file.Abort();
        SetLastError(ErrorFromErrno(error));
        return error;
    }
    return 0;
}

void CTextFileWriteBuffer::Abort()
{
    setp(m_text, m_text + sizeof m_text);
    m_file.Abort();
}

CTextFileInput::CTextFileInput()
    : std::istream(nullptr)
{
    // The buffer member is constructed after the istream base, so it is attached here rather than
    // passed to the base constructor.
    rdbuf(&m_buffer);
}

CTextFileInput::CTextFileInput(const char* path)
    : CTextFileInput()
{
    open(path);
}

void CTextFileInput::open(const char* path)
{
    // clear drops the failbit and eofbit left by an earlier file, so a reopened stream reads
    // again.
    if (m_buffer.Open(path) != 0)
        setstate(std::ios_base::failbit);
    else
        clear();
}

void CTextFileInput::close()
{
    if (!m_buffer.IsOpen()) {
        setstate(std::ios_base::failbit);
        return;
    }
    m_buffer.Close();
}

CTextFileOutput::CTextFileOutput()
    : std::ostream(nullptr)
{
    rdbuf(&m_buffer);
}

CTextFileOutput::CTextFileOutput(const char* path)
    : CTextFileOutput()
{
    open(path);
}

CTextFileOutput::~CTextFileOutput()
{
    // Text not committed through close() is abandoned rather than written.
    m_buffer.Abort();
}

void CTextFileOutput::open(const char* path)
{
    // Each open overwrites m_error, so an earlier errno does not carry over.
    m_error = m_buffer.Open(path);
    if (m_error != 0)
        setstate(std::ios_base::failbit);
    else
        clear();
}

void CTextFileOutput::close()
{
    if (!m_buffer.IsOpen()) {
        setstate(std::ios_base::failbit);
        return;
    }
    // A stream already in a failed state must not replace the file with the
    // text that got through before the failure.
    if (!good()) {
        m_buffer.Abort();
        if (m_error == 0)
            m_error = EIO;
        setstate(std::ios_base::failbit);
        return;
    }
    // Only a good stream gets here; Commit has already aborted the file when it reports an error.
    int error = m_buffer.Commit();
    if (error != 0) {
        m_error = error;
        setstate(std::ios_base::failbit);
    }
}
