#include "ui/TabPage.h"

#include <QKeyEvent>

CTabPageDialog::CTabPageDialog(UINT templateId)
    : CDialog(templateId)
{
    // A child of its host, not a window of its own.
    setWindowFlags(Qt::Widget);
}

BOOL CTabPageDialog::Create(CWnd* parent)
{
    if (!parent || !parent->GetWindowWidget())
        return FALSE;
    setParent(parent->GetWindowWidget(), Qt::Widget);
    return CDialog::Create(GetTemplateId(), parent);
}

void CTabPageDialog::keyPressEvent(QKeyEvent* event)
{
    event->ignore();
}
