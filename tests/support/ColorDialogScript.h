// Answers colour dialogs from a script and records what was asked. While an
// object of this class lives, no real dialog opens; the hook it replaced
// comes back when it goes, even when a test stops early.
#pragma once

#include "platform/dialogs/ColorDialog.h"

#include <deque>
#include <utility>
#include <vector>

class CColorDialogScript
{
public:
    CColorDialogScript()
        : m_previous(SetColorDialogHook(
            [this](const ColorDialogRequest& request) { return Handle(request); }))
    {
    }
    ~CColorDialogScript() { SetColorDialogHook(std::move(m_previous)); }
    CColorDialogScript(const CColorDialogScript&) = delete;
    CColorDialogScript& operator=(const CColorDialogScript&) = delete;

    // The next dialog returns this colour; once the answers are used up
    // every dialog is cancelled.
    void Choose(COLORREF color) { m_answers.push_back(ColorDialogAnswer {TRUE, color}); }
    void Cancel() { m_answers.push_back(ColorDialogAnswer {}); }
    const std::vector<ColorDialogRequest>& Shown() const { return m_shown; }

private:
    ColorDialogAnswer Handle(const ColorDialogRequest& request)
    {
        m_shown.push_back(request);
        if (m_answers.empty())
            return ColorDialogAnswer();
        ColorDialogAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    std::deque<ColorDialogAnswer> m_answers;
    std::vector<ColorDialogRequest> m_shown;
    ColorDialogHook m_previous;
};
