/*
 * Scripts the answers to message boxes for tests: while it lives, its hook records each request
 * and returns the next queued answer, or the fallback once the queue runs out. Destruction
 * restores the previous hook.
 */
#include "support/MessageBoxScript.h"

CMessageBoxScript::CMessageBoxScript(int fallback) : m_fallback(fallback)
{
    m_previous = SetMessageBoxHook([this](const MessageBoxRequest& request) { return Handle(request); });
}

CMessageBoxScript::~CMessageBoxScript()
{
    // Puts back the hook saved at construction, because the installed one captures this object.
    SetMessageBoxHook(std::move(m_previous));
}

void CMessageBoxScript::Answer(int answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.push_back(answer);
}

std::vector<MessageBoxRequest> CMessageBoxScript::Shown() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shown;
}

std::size_t CMessageBoxScript::Count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shown.size();
}

int CMessageBoxScript::Handle(const MessageBoxRequest& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shown.push_back(request);
    if (m_answers.empty())
        return m_fallback;
    int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}
