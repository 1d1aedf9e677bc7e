/*
 * Runs the class library's binary file on a Linux descriptor. Open turns the open flags into
 * open(2) flags, refuses a folder, and turns errno into a Windows error for SetLastError and the
 * optional exception. A file opened for reading only gets a read-ahead buffer sized to the file,
 * from 4 KiB to 1 MiB. Read, Seek, GetPosition and GetBufferPtr share that buffer's read and end
 * marks and m_descriptorPos: the position handed out is where the descriptor stands minus the
 * bytes still unread in the buffer. After Open, each failure raises CFileException through
 * ThrowErrno.
 */
#include "platform/files/CFile.h"

#include "platform/errors/ErrorText.h"
#include "platform/memory/MemoryPages.h"
#include "platform/text/CodePage.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Large enough that a data file takes few system calls; never more than
// the file needs.
constexpr std::size_t kReadAheadSize = 1024 * 1024;
// Open clamps the buffer to the file's length within these bounds: a 100-byte file gets 4096
// bytes, a 10 MB file gets 1 MiB, and a 200 KB file gets exactly its length.
constexpr std::size_t kReadAheadMinimum = 4096;

} // namespace

CFile::CFile() = default;

CFile::CFile(LPCTSTR fileName, UINT openFlags)
{
    CFileException error;
    // The filled exception is thrown by value, so a failed construction leaves no open file
    // behind.
    if (!Open(fileName, openFlags, &error))
        throw error;
}

CFile::~CFile()
{
    Abort();
}

void CFile::ReleaseReadAhead()
{
    delete[] m_readAhead;
    m_readAhead = nullptr;
    m_readAheadSize = 0;
    // Zeroing the marks keeps ReadAheadBytes at 0 once the buffer is gone.
    DropReadAhead();
}

BOOL CFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error)
{
    Abort();
    m_strFileName = fileName;
    int flags = O_CLOEXEC;
    // The low two bits choose the access mode; 3 is not a mode and falls to read-only.
    switch (openFlags & 3) {
    case modeWrite:
        flags |= O_WRONLY;
        break;
    case modeReadWrite:
        flags |= O_RDWR;
        break;
    default:
        flags |= O_RDONLY;
        break;
    }
    // modeCreate alone empties an existing file; with modeNoTruncate its contents are kept.
    if (openFlags & modeCreate)
        flags |= (openFlags & modeNoTruncate) ? O_CREAT : O_CREAT | O_TRUNC;
    const std::string path = ToFileSystemPath(fileName ? fileName : "");
    int fd = ::open(path.c_str(), flags, 0666);
    int failure = fd < 0 ? errno : 0;
    if (fd >= 0) {
        struct stat st;
        // open succeeds on a folder opened read-only, so folders are caught here. A failing fstat
        // is reported as EISDIR too.
        if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(fd);
            fd = -1;
            failure = EISDIR;
        }
    }
    if (fd < 0) {
        // The path goes with the errno, so ErrorFromErrno can tell which Windows error fits. The
        // same number feeds the thread's last error and the exception's cause.
        const LONG osError = static_cast<LONG>(ErrorFromErrno(failure, path));
        SetLastError(static_cast<DWORD>(osError));
        if (error) {
            error->m_cause = CFileException::OsErrorToException(osError);
            error->m_lOsError = osError;
            error->m_strFileName = m_strFileName;
        }
        return FALSE;
    }
    m_fd = fd;
    DropReadAhead();
    m_descriptorPos = 0;
    // Any buffer left from before is freed and the marks reset, so a new buffer may be allocated
    // below.
    ReleaseReadAhead();
    // Write and SetLength go straight to the descriptor and never touch the buffer, so only files
    // that cannot be written read ahead.
    if ((openFlags & 3) == modeRead) {
        struct stat st;
        const std::size_t length
            = fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
        const std::size_t size = length < kReadAheadMinimum ? kReadAheadMinimum
            : length > kReadAheadSize                       ? kReadAheadSize
                                                            : length;
        // Without the memory the file simply reads unbuffered.
        m_readAhead = new (std::nothrow) char[size];
        // A size of 0 makes Read and GetBufferPtr act as if there were no buffer.
        m_readAheadSize = m_readAhead ? size : 0;
    }
    return TRUE;
}

void CFile::ThrowErrno(int error) const
{
    const LONG osError = static_cast<LONG>(ErrorFromErrno(error));
    AfxThrowFileException(CFileException::OsErrorToException(osError), osError, m_strFileName);
}

// Loops past short reads and EINTR until `count` bytes arrive or read returns 0, so fewer come
// back only at the end of the file. Each descriptor read moves m_descriptorPos by what it got,
// which keeps the position arithmetic right.
UINT CFile::ReadFromDescriptor(char* buffer, UINT count)
{
    UINT done = 0;
    while (done < count) {
        ssize_t n = ::read(m_fd, buffer + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno);
        }
        if (n == 0)
            break;
        done += static_cast<UINT>(n);
    }
    m_descriptorPos += done;
    return done;
}

UINT CFile::Read(void* buffer, UINT count)
{
    if (m_fd < 0)
        ThrowErrno(EBADF);
    char* out = static_cast<char*>(buffer);
    if (!m_readAhead)
        return ReadFromDescriptor(out, count);
    UINT done = 0;
    while (done < count) {
        // With a 4096-byte buffer that is empty, a request for 10000 bytes reads all of them
        // directly. A request for 100 bytes refills the buffer and copies 100 bytes out of it.
        if (ReadAheadBytes() == 0) {
            // Large reads go straight to the caller's buffer.
            if (count - done >= m_readAheadSize)
                return done + ReadFromDescriptor(out + done, count - done);
            // An end mark of 0 means the buffer has not been filled since Open, or was dropped by
            // a seek. Then the whole buffer's pages are backed before reading into it.
            if (m_readAheadEnd == 0)
                BackWithPages(m_readAhead, m_readAheadSize);
            m_readAheadPos = 0;
            m_readAheadEnd = ReadFromDescriptor(m_readAhead, static_cast<UINT>(m_readAheadSize));
            // Nothing more to read: the caller gets the bytes so far, fewer than asked.
            if (m_readAheadEnd == 0)
                break;
        }
        const UINT n = ReadAheadBytes() < count - done ? ReadAheadBytes() : count - done;
        std::memcpy(out + done, m_readAhead + m_readAheadPos, n);
        m_readAheadPos += n;
        done += n;
    }
    return done;
}

// Bypasses the read-ahead buffer and m_descriptorPos entirely; a failure other than EINTR raises.
void CFile::Write(const void* buffer, UINT count)
{
    if (m_fd < 0)
        ThrowErrno(EBADF);
    const char* p = static_cast<const char*>(buffer);
    while (count > 0) {
        ssize_t n = ::write(m_fd, p, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno);
        }
        p += n;
        count -= static_cast<UINT>(n);
    }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    if (m_fd < 0)
        ThrowErrno(EBADF);
    // A step back into the bytes read ahead, as an archive gives back what
    // it did not use, stays in the buffer.
    const ULONGLONG back = 0 - static_cast<ULONGLONG>(offset);
    if (m_readAhead && from == current && offset <= 0 && back <= m_readAheadPos) {
        m_readAheadPos -= static_cast<std::size_t>(back);
        return m_descriptorPos - ReadAheadBytes();
    }
    // Bytes read ahead are given back first, so that a failed seek leaves
    // the position where it was.
    const UINT readAhead = ReadAheadBytes();
    if (readAhead > 0) {
        DropReadAhead();
        // SEEK_CUR and the position both count from the descriptor, so it is first moved back over
        // the unread bytes. With the descriptor at 8192 and 3000 bytes unread, it goes to 5192,
        // and Seek(100, current) then lands at 5292.
        const off_t back = ::lseek(m_fd, -static_cast<off_t>(readAhead), SEEK_CUR);
        if (back < 0)
            ThrowErrno(errno);
        m_descriptorPos = static_cast<ULONGLONG>(back);
    }
    // Any `from` other than current or end counts from the start.
    int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
    off_t position = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (position < 0) {
        // lseek reports EINVAL for a position before the start; that becomes badSeek with
        // ERROR_NEGATIVE_SEEK, as the header promises.
        if (errno == EINVAL)
            AfxThrowFileException(CFileException::badSeek, ERROR_NEGATIVE_SEEK, m_strFileName);
        ThrowErrno(errno);
    }
    m_descriptorPos = static_cast<ULONGLONG>(position);
    return static_cast<ULONGLONG>(position);
}

ULONGLONG CFile::GetPosition() const
{
    if (m_fd < 0)
        ThrowErrno(EBADF);
    // While reading ahead, the position comes from the marks with no system call.
    if (m_readAhead)
        return m_descriptorPos - ReadAheadBytes();
    off_t position = ::lseek(m_fd, 0, SEEK_CUR);
    if (position < 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(position);
}

ULONGLONG CFile::GetLength() const
{
    if (m_fd < 0)
        ThrowErrno(EBADF);
    struct stat st;
    if (fstat(m_fd, &st) != 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG length)
{
    if (m_fd < 0)
        ThrowErrno(EBADF);
    // ftruncate cuts the file or extends it with zeros; the position is left where it was.
    if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0)
        ThrowErrno(errno);
}

void CFile::Flush()
{
    if (m_fd < 0)
        return;
    // fsync reports EINVAL or EROFS for a descriptor that cannot be synced; those are not failures
    // here.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
        ThrowErrno(errno);
}

void CFile::Close()
{
    if (m_fd < 0)
        return;
    // m_fd is cleared before close, so that if close throws, the destructor does not close the
    // descriptor a second time.
    int fd = m_fd;
    m_fd = -1;
    ReleaseReadAhead();
    // Linux releases the descriptor even when close reports an error.
    if (::close(fd) != 0 && errno != EINTR)
        ThrowErrno(errno);
}

// Close errors are dropped, which is what the destructor and Open rely on.
void CFile::Abort()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    ReleaseReadAhead();
}

UINT CFile::GetBufferPtr(UINT command, UINT count, void** start, void** max)
{
    // Only a file that reads ahead can hand out its own bytes.
    if (command == bufferCheck)
        return m_readAhead && m_fd >= 0 ? UINT(bufferDirect) : 0u;
    if (command != bufferRead || !m_readAhead || m_fd < 0 || !start || !max)
        return 0;
    // One bufferRead never gives more than the buffer holds.
    if (count > m_readAheadSize)
        count = static_cast<UINT>(m_readAheadSize);
    if (ReadAheadBytes() < count) {
        // Filled for the first time, the buffer is filled whole (here and in
        // Read): its pages are backed at once, not a fault at a time.
        if (m_readAheadEnd == 0)
            BackWithPages(m_readAhead, m_readAheadSize);
        // The unread bytes move to the front and the rest is filled.
        const std::size_t unread = ReadAheadBytes();
        // With a 4096-byte buffer read up to 4000 and ending at 4096, asking for 200 moves the 96
        // unread bytes to the front. Up to 4000 more are then read behind them, and the end mark
        // becomes 96 plus what arrived.
        std::memmove(m_readAhead, m_readAhead + m_readAheadPos, unread);
        m_readAheadPos = 0;
        m_readAheadEnd = unread
            + ReadFromDescriptor(m_readAhead + unread, static_cast<UINT>(m_readAheadSize - unread));
    }
    const UINT n = ReadAheadBytes() < count ? ReadAheadBytes() : count;
    *start = m_readAhead + m_readAheadPos;
    *max = m_readAhead + m_readAheadPos + n;
    // The bytes count as read; the pointers stay valid until the next refill moves the buffer.
    m_readAheadPos += n;
    return n;
}

CString CFile::GetFileName() const
{
    // Only '/' separates; a name with none is returned whole.
    int slash = m_strFileName.ReverseFind('/');
    return slash < 0 ? m_strFileName : m_strFileName.Mid(slash + 1);
}
