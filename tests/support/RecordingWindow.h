// A hidden window of the calling thread that records every message it gets
// and answers through an optional handler.
#pragma once

#include "platform/threads/WinSync.h"
#include "platform/window/Wnd.h"

#include <functional>
#include <mutex>
#include <vector>

namespace testenv {

// Each message that reaches WindowProc is appended under the mutex with the id of the thread that
// ran it, and is then answered by `handler` when one is set or by CWnd otherwise. Messages returns
// a copy taken under the lock; the filtered overload and Count work on that copy, so a reader on
// another thread never walks a list still being appended to.
struct RecordedMessage
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD threadId;
};

class CRecordingWindow : public CWnd
{
public:
    CRecordingWindow() { CreateMessageWindow(this); }
    ~CRecordingWindow() override { DestroyWindow(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_messages.push_back({message, wParam, lParam, GetCurrentThreadId()});
        }
        if (handler)
            return handler(message, wParam, lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }

    std::vector<RecordedMessage> Messages() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }
    // The messages with this number, in arrival order.
    std::vector<RecordedMessage> Messages(UINT message) const
    {
        std::vector<RecordedMessage> result;
        for (const RecordedMessage& entry : Messages()) {
            if (entry.message == message)
                result.push_back(entry);
        }
        return result;
    }
    std::size_t Count(UINT message) const { return Messages(message).size(); }

    // When set, its result answers every message and CWnd::WindowProc is never called; it runs
    // outside the lock.
    std::function<LRESULT(UINT, WPARAM, LPARAM)> handler;

private:
    mutable std::mutex m_mutex;
    std::vector<RecordedMessage> m_messages;
};

} // namespace testenv
