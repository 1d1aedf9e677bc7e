/*
 * Tells the parent window of each left press, left double click and space key press with
 * WM_CHECKLISTCLICK, each sent after the base class has handled the event so the parent sees the
 * mark as it now is.
 */
#include "ui/CheckListBoxEx.h"

#include "platform/ui/WindowFunctions.h"

#include <QKeyEvent>
#include <QMouseEvent>

void CCheckListBoxEx::mousePressEvent(QMouseEvent* event)
{
    CCheckListBox::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        NotifyParent();
}

void CCheckListBoxEx::mouseDoubleClickEvent(QMouseEvent* event)
{
    CCheckListBox::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        NotifyParent();
}

void CCheckListBoxEx::keyPressEvent(QKeyEvent* event)
{
    CCheckListBox::keyPressEvent(event);
    // The space bar turns a mark as a click on the box does.
    if (event->key() == Qt::Key_Space)
        NotifyParent();
}

void CCheckListBoxEx::NotifyParent()
{
    // Nothing is sent when the box has no window handle or no parent.
    HWND parent = GetSafeHwnd() ? ::GetParent(GetSafeHwnd()) : nullptr;
    if (parent)
        ::SendMessage(parent, WM_CHECKLISTCLICK, 0, 0);
}
