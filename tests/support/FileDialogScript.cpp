/*
 * Installs a file dialog hook that records each request and returns the oldest queued answer. Once
 * the queue is empty it returns a default answer, which means cancelled. The destructor restores
 * the hook it replaced.
 */
#include "support/FileDialogScript.h"

CFileDialogScript::CFileDialogScript()
{
    m_previous
        = SetFileDialogHook([this](const FileDialogRequest& request) { return Handle(request); });
}

CFileDialogScript::~CFileDialogScript()
{
    SetFileDialogHook(std::move(m_previous));
}

void CFileDialogScript::Choose(const CString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.push_back(FileDialogAnswer {TRUE, path});
}

void CFileDialogScript::Cancel()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.push_back(FileDialogAnswer {});
}

std::vector<FileDialogRequest> CFileDialogScript::Shown() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shown;
}

FileDialogAnswer CFileDialogScript::Handle(const FileDialogRequest& request)
{
    // Takes the same lock as Choose, Cancel and Shown, so queuing answers and reading records
    // never overlaps a running hook.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shown.push_back(request);
    if (m_answers.empty())
        return FileDialogAnswer();
    FileDialogAnswer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}
