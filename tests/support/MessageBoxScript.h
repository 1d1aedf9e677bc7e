// Answers message boxes from a script and records what was shown. While an
// object of this class lives, no real box opens.
#pragma once

#include "platform/dialogs/MessageBox.h"

#include <deque>
#include <mutex>
#include <vector>

class CMessageBoxScript
{
public:
    // `fallback` answers every box once the scripted answers are used up.
    explicit CMessageBoxScript(int fallback = IDOK);
    ~CMessageBoxScript();
    CMessageBoxScript(const CMessageBoxScript&) = delete;
    CMessageBoxScript& operator=(const CMessageBoxScript&) = delete;

    void Answer(int answer);
    std::vector<MessageBoxRequest> Shown() const;
    std::size_t Count() const;

private:
    int Handle(const MessageBoxRequest& request);

    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::vector<MessageBoxRequest> m_shown;
    int m_fallback;
    MessageBoxHook m_previous;
};
