#include "ui/CheckListBoxEx.h"

#include "platform/ui/WindowFunctions.h"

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

void CCheckListBoxEx::NotifyParent()
{
    HWND parent = GetSafeHwnd() ? ::GetParent(GetSafeHwnd()) : nullptr;
    if (parent)
        ::SendMessage(parent, WM_CHECKLISTCLICK, 0, 0);
}
