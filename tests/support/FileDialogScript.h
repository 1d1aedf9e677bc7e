// Answers file and folder dialogs from a script and records what was asked.
// While an object of this class lives, no real dialog opens.
#pragma once

#include "platform/dialogs/FileDialog.h"

#include <deque>
#include <mutex>
#include <vector>

class CFileDialogScript
{
public:
    CFileDialogScript();
    ~CFileDialogScript();
    CFileDialogScript(const CFileDialogScript&) = delete;
    CFileDialogScript& operator=(const CFileDialogScript&) = delete;

    // The next dialog returns this path; once the answers are used up every
    // dialog is cancelled.
    void Choose(const CString& path);
    void Cancel();
    std::vector<FileDialogRequest> Shown() const;

private:
    FileDialogAnswer Handle(const FileDialogRequest& request);

    mutable std::mutex m_mutex;
    std::deque<FileDialogAnswer> m_answers;
    std::vector<FileDialogRequest> m_shown;
    FileDialogHook m_previous;
};
