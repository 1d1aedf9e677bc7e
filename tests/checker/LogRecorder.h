// Records the checker's log lines while it lives, in place of the log bar.
#pragma once

#include "checker/CheckerLog.h"

#include <mutex>
#include <thread>
#include <vector>

class CLogRecorder
{
public:
    CLogRecorder()
    {
        m_previous = SetCheckerLogWriter([this](const CString& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(line);
            m_threads.push_back(std::this_thread::get_id());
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

    // The thread that wrote each line.
    std::vector<std::thread::id> Threads() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<CString> m_lines;
    std::vector<std::thread::id> m_threads;
    CheckerLogWriter m_previous;
};
