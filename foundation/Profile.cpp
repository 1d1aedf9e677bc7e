/*
 * The marks, the open file and the kept lines live in one program-wide CProfile, guarded by its
 * mutex. Mark times a step through CProfileInfo and routes the line; OpenFile, CloseFile and the
 * list accessors each lock the same mutex, so any thread may call them.
 */
#include "foundation/Profile.h"

#include "platform/dialogs/MessageBox.h"
#include "platform/time/WinTime.h"

CProfileInfo::CProfileInfo()
    : m_current(GetTickCount())
    , m_previous(m_current)
{
}

CProfileInfo::~CProfileInfo() = default;

void CProfileInfo::Mark()
{
    m_previous = m_current;
    m_current = GetTickCount();
}

CProfile& CProfile::Instance()
{
    static CProfile profile;
    return profile;
}

CProfile::~CProfile()
{
    CloseFile();
}

CString CProfile::Mark(const char* section, Output output)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_info.Mark();
    CString times;
    times.Format(
        "%d(%d)", static_cast<int>(m_info.GetCurrent()), static_cast<int>(m_info.GetElapsed()));
    CString line;
    line.Format("%s: %s\n", times.GetString(), section ? section : "");
    if (output == outputFile && m_file)
        *m_file << line.Str();
    else if (output == outputList)
        m_lines.push_back(line);
    return line;
}

BOOL CProfile::OpenFile(const char* path)
{
    // CloseFile is called before taking the lock because it locks the same non-recursive mutex
    // itself.
    CloseFile();
    std::lock_guard<std::mutex> lock(m_mutex);
    auto file = std::make_unique<CTextFileOutput>(path);
    if (!file->is_open())
        return FALSE;
    m_file = std::move(file);
    return TRUE;
}

BOOL CProfile::CloseFile()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file)
        return FALSE;
    m_file->close();
    // The error is read after close, which is when the lines reach the file, so a failed final
    // write counts as a failure.
    const bool written = m_file->error() == 0;
    m_file.reset();
    return written ? TRUE : FALSE;
}

void CProfile::ClearLines()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}

CStringVector CProfile::GetLines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

void CProfile::ShowLines() const
{
    // GetLines takes the lock and returns a copy, so the message box is shown without holding the
    // lock.
    CString text = JoinStrings(GetLines(), "");
    text.Replace("\n", "\r\n");
    AfxMessageBox(text);
}
