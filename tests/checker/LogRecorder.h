// Records the checker's log lines while it lives, in place of the log bar.
#pragma once

#include "checker/CheckerLog.h"

#include <mutex>
#include <vector>

class CLogRecorder
{
public:
    CLogRecorder()
    {
        m_previous = SetCheckerLogWriter([this](const CString& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(line);
        });
    }
    ~CLogRecorder() { SetCheckerLogWriter(m_previous); }
    CLogRecorder(const CLogRecorder&) = delete;
    CLogRecorder& operator=(const CLogRecorder&) = delete;

    std::vector<CString> Lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<CString> m_lines;
    CheckerLogWriter m_previous;
};
