// A section timer for development: marks named points of a run with the tick
// count and the milliseconds since the mark before, and reports the lines
// into a text file, a list shown in a message box, or nowhere.
#pragma once

#include "foundation/StringUtils.h"
#include "platform/WinTypes.h"
#include "platform/streams/TextFileStream.h"
#include "platform/text/CString.h"

#include <memory>
#include <mutex>

// The tick counts of the last mark and of the mark before.
class CProfileInfo
{
public:
    // Both marks at the tick count of the construction.
    CProfileInfo();
    virtual ~CProfileInfo();

    // The last mark becomes the one before; the tick count now the last.
    void Mark();
    DWORD GetCurrent() const { return m_current; }
    DWORD GetPrevious() const { return m_previous; }
    // Milliseconds between the two marks.
    DWORD GetElapsed() const { return m_current - m_previous; }

private:
    DWORD m_current;
    DWORD m_previous;
};

class CProfile
{
public:
    // Where Mark puts its line.
    enum Output
    {
        outputNone,
        outputFile,
        outputList,
    };

    // The program-wide timer, made on first use.
    static CProfile& Instance();

    CProfile() = default;
    // Closes the output file, which writes it.
    virtual ~CProfile();
    CProfile(const CProfile&) = delete;
    CProfile& operator=(const CProfile&) = delete;

    // Marks the tick count and gives the line "<tick>(<elapsed>): <section>\n",
    // dropped, written to the open file (none open: dropped) or kept in the
    // list.
    CString Mark(const char* section, Output output);
    // Closes a file that is open first. The lines reach the file, in the
    // Windows text form, when it is closed. FALSE when it cannot be opened.
    BOOL OpenFile(const char* path);
    // FALSE when no file was open or its text could not be written.
    BOOL CloseFile();
    void ClearLines();
    CStringVector GetLines() const;
    // All lines of the list in one message box, each line break as CR LF.
    void ShowLines() const;

private:
    mutable std::mutex m_mutex;
    CProfileInfo m_info;
    std::unique_ptr<CTextFileOutput> m_file;
    CStringVector m_lines;
};
