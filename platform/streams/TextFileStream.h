// File streams in the Windows text mode, so the files keep their Windows form
// on disk: every line feed written becomes CR LF; on reading, CR LF and a
// lone LF end a line, a CR not followed by LF stays, and the byte 0x1A is an
// ordinary byte. Bytes are never converted between code pages.
#pragma once

#include "platform/WinTypes.h"
#include "platform/files/AtomicFile.h"

#include <istream>
#include <ostream>
#include <streambuf>

class CTextFileReadBuffer : public std::streambuf
{
public:
    CTextFileReadBuffer();
    ~CTextFileReadBuffer() override;
    CTextFileReadBuffer(const CTextFileReadBuffer&) = delete;
    CTextFileReadBuffer& operator=(const CTextFileReadBuffer&) = delete;

    // errno of the failure, 0 when opened. A folder is refused (EISDIR).
    int Open(const char* path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

protected:
    int_type underflow() override;

private:
    bool Fill();

    int m_fd = -1;
    bool m_endOfFile = false;
    char m_raw[8192];
    std::size_t m_rawBegin = 0;
    std::size_t m_rawEnd = 0;
    char m_text[8192];
};

// Writes replace the file: the text goes to a temporary file in the same
// folder and is renamed over the target on Close.
class CTextFileWriteBuffer : public std::streambuf
{
public:
    CTextFileWriteBuffer();
    CTextFileWriteBuffer(const CTextFileWriteBuffer&) = delete;
    CTextFileWriteBuffer& operator=(const CTextFileWriteBuffer&) = delete;

    int Open(const char* path);
    // Flushes and replaces the target; errno of the first failure since Open, 0 on success.
    int Commit();
    void Abort();
    bool IsOpen() const { return m_file.IsOpen(); }
    int GetErrno() const { return m_file.GetErrno(); }

protected:
    int_type overflow(int_type ch) override;
    int sync() override;

private:
    bool FlushText();

    CAtomicFile m_file;
    char m_text[4096];
};

// An input file stream in text mode (std::ifstream's open, is_open, close).
class CTextFileInput : public std::istream
{
public:
    CTextFileInput();
    explicit CTextFileInput(const char* path);

    // A failure sets failbit (which raises when the caller asked for it).
    void open(const char* path);
    bool is_open() const { return m_buffer.IsOpen(); }
    void close();

private:
    CTextFileReadBuffer m_buffer;
};

// An output file stream in text mode that replaces its file. Nothing reaches
// the target before close(): a failed write or close sets failbit and leaves
// the old file as it was, and a stream destroyed without close() (say by an
// exception) abandons its text.
class CTextFileOutput : public std::ostream
{
public:
    CTextFileOutput();
    explicit CTextFileOutput(const char* path);
    ~CTextFileOutput() override;

    void open(const char* path);
    bool is_open() const { return m_buffer.IsOpen(); }
    void close();
    // errno of the first failure, 0 when none.
    int error() const { return m_error; }

private:
    CTextFileWriteBuffer m_buffer;
    int m_error = 0;
};
