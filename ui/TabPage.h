// A page of the dialogs that show sheets of pages behind a tab control (the
// option dialog, the node property dialog). Every page is a child dialog laid
// over the tab control's display area; the host dialog's buttons confirm or
// cancel, never the page's own Enter or Escape.
#pragma once

#include "platform/afx/Dialog.h"
#include "platform/text/CString.h"

class CTabPage
{
public:
    // Pages are deleted through this interface.
    virtual ~CTabPage() = default;
    // Creates the page's window as a child of the host dialog.
    virtual BOOL Create(CWnd* parent) = 0;
    virtual CWnd* GetWnd() = 0;
    // The caption of the page's tab.
    virtual CString GetTitle() = 0;
    // Called each time the page becomes the selected tab, just before its
    // window shows.
    virtual void OnActivate() { }
    // Validates the page and writes its values. A refused value has shown
    // its message and has the focus; the page then stays selected.
    virtual BOOL Apply() = 0;
};

// The dialog part every page shares: a child window without caption or
// buttons, on which Enter and Escape do nothing.
class CTabPageDialog : public CDialog, public CTabPage
{
public:
    explicit CTabPageDialog(UINT templateId);
    BOOL Create(CWnd* parent) override;
    CWnd* GetWnd() override { return this; }
    void OnOK() override { }
    void OnCancel() override { }

protected:
    // Enter and Escape in a page's box belong to the host: its default
    // button or its cancel.
    void keyPressEvent(QKeyEvent* event) override;
};
