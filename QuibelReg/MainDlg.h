// The registrar's one window: register or unregister the context-menu
// entries and the automation server, and close.
#pragma once

#include "platform/afx/Dialog.h"
#include "platform/text/CString.h"

#include <QIcon>

class CMainDlg : public CDialog
{
public:
    // `folder` holds the server library and the pages (the registrar's own
    // folder when it runs as itself).
    explicit CMainDlg(const CString& folder);

    BOOL OnInitDialog() override;
    void OnRegister();
    void OnUnregister();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CString m_folder;
};

// The registrar's icon (resource 128), at the small and the large size.
QIcon LoadRegistrarIcon();
