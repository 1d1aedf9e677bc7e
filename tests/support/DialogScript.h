// Answers modal dialogs and tracked popup menus from a script and records
// what was shown. While an object of this class lives, no real dialog or
// popup opens.
#pragma once

#include "platform/afx/Dialog.h"
#include "platform/afx/Menu.h"

#include <deque>
#include <functional>
#include <vector>

class CDialogScript
{
public:
    CDialogScript();
    ~CDialogScript();
    CDialogScript(const CDialogScript&) = delete;
    CDialogScript& operator=(const CDialogScript&) = delete;

    // The next dialog is handed to `step`, which may set its controls and
    // returns the button pressed. Unscripted dialogs are cancelled.
    void Answer(std::function<int(CDialog&)> step);
    void Press(int button);
    // The next popup chooses this command (0: none).
    void Choose(UINT command);
    // The template id of the dialog of every answer given, in order.
    const std::vector<UINT>& Shown() const { return m_shown; }
    // The popups shown, in order: the command ids of their items.
    const std::vector<std::vector<UINT>>& Popups() const { return m_popups; }

private:
    std::deque<std::function<int(CDialog&)>> m_steps;
    std::deque<UINT> m_choices;
    std::vector<UINT> m_shown;
    std::vector<std::vector<UINT>> m_popups;
    DialogHook m_previousDialog;
    PopupMenuHook m_previousPopup;
};
