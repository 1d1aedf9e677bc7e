/*
 * The constructor installs a dialog hook and a popup menu hook. Each hook first records what was
 * shown, the dialog's template id or every item id of the popup, then takes the front of its own
 * queue. With the queue empty, a dialog returns IDCANCEL and a popup returns 0. The destructor
 * puts back both hooks it replaced.
 */
#include "support/DialogScript.h"

CDialogScript::CDialogScript()
{
    m_previousDialog = SetDialogHook([this](CDialog& dialog) {
        m_shown.push_back(dialog.GetTemplateId());
        if (m_steps.empty())
            return IDCANCEL;
        // The step is moved out and popped before it runs, so a step that opens another dialog
        // gets the next queued step.
        auto step = std::move(m_steps.front());
        m_steps.pop_front();
        return step(dialog);
    });
    m_previousPopup = SetPopupMenuHook([this](CMenu& popup, POINT) {
        std::vector<UINT> items;
        for (int i = 0; i < popup.GetMenuItemCount(); ++i)
            items.push_back(popup.GetMenuItemID(i));
        m_popups.push_back(items);
        if (m_choices.empty())
            return UINT(0);
        UINT choice = m_choices.front();
        m_choices.pop_front();
        return choice;
    });
}

CDialogScript::~CDialogScript()
{
    SetDialogHook(std::move(m_previousDialog));
    SetPopupMenuHook(std::move(m_previousPopup));
}

void CDialogScript::Answer(std::function<int(CDialog&)> step)
{
    m_steps.push_back(std::move(step));
}

void CDialogScript::Press(int button)
{
    Answer([button](CDialog&) { return button; });
}

void CDialogScript::Choose(UINT command)
{
    m_choices.push_back(command);
}
