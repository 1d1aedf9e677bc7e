// A check list box that tells its parent window of every click on an item,
// on its text as well as on its check box, and of every mark turned by the
// space bar, so the parent can react to a changed check mark.
#pragma once

#include "platform/ui/CheckListBox.h"

// Sent to the parent after a button press, a double click or the space bar;
// both parameters 0.
constexpr UINT WM_CHECKLISTCLICK = WM_APP + 100;

class CCheckListBoxEx : public CCheckListBox
{
protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void NotifyParent();
};
