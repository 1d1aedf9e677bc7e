// A check list box that tells its parent window of every click on an item,
// on its text as well as on its check box, so the parent can react to a
// changed check mark.
#pragma once

#include "platform/ui/CheckListBox.h"

// Sent to the parent after a button press or double click; both parameters 0.
constexpr UINT WM_CHECKLISTCLICK = WM_APP + 100;

class CCheckListBoxEx : public CCheckListBox
{
protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void NotifyParent();
};
