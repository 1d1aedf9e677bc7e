#include "ui/TabPage.h"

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
