// The class library's dialog on QDialog. Its controls are built in code
// (OnInitDialog) and carry their identifiers, so GetDlgItem finds them.
// Commands route to the dialog first, then to the application.
//
// A modal dialog goes through a hook while one is set, as message boxes do:
// tests see the initialised dialog, set its controls and answer for it.
#pragma once

#include "platform/window/Wnd.h"

#include <QDialog>

#include <functional>

class QAbstractButton;
class QBoxLayout;
class QLineEdit;

class CDialog : public QDialog, public CWnd
{
public:
    explicit CDialog(UINT templateId = 0, CWnd* parent = nullptr);
    ~CDialog() override;
    QWidget* GetWindowWidget() const override { return const_cast<CDialog*>(this); }

    // Runs the dialog modally: IDOK or IDCANCEL (or what EndDialog gave);
    // -1 when the dialog could not be made.
    virtual INT_PTR DoModal();
    // Makes the window of a modeless dialog; FALSE when it exists already
    // or OnInitDialog refused.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // Ends a modal dialog with the result; hides a modeless one.
    void EndDialog(int result);
    UINT GetTemplateId() const { return m_nIDTemplate; }

    // Builds the controls; FALSE fails the dialog.
    virtual BOOL OnInitDialog() { return TRUE; }
    // The OK and Cancel buttons (IDOK, IDCANCEL) and Enter and Escape.
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // The route: the dialog, then the application.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    // Destroys the window and the controls OnInitDialog built, so the next
    // Create starts afresh.
    BOOL DestroyDialogWindow();

    // A push button that sends its command (BN_CLICKED) to the dialog.
    void ConnectCommandButton(QAbstractButton* button, int id);
    // The row of "OK" (the default button) and "キャンセル" at the right of
    // the layout's end.
    void AddOkCancelRow(QBoxLayout* layout);

    // The texts and check marks of the controls by identifier; a missing
    // control (or one of another kind) reads as empty and unchecked and
    // takes nothing.
    CString GetEditText(int id) const;
    void SetEditText(int id, const CString& text);
    bool IsChecked(int id) const;
    void SetChecked(int id, bool checked);
    // Only digits can be typed into the edit, as into an edit of the
    // number style.
    static void SetDigitsOnly(QLineEdit* edit);
    // Shows the refusal of an input in a box, then puts the focus on the
    // control; returns FALSE for the caller's refusal.
    BOOL RefuseInput(const CString& text, int controlId);

protected:
    void reject() override { OnCancel(); }
    void accept() override { OnOK(); }
    // Enter without a default button is IDOK, as the dialog manager sends
    // it; with one, the button is clicked.
    void keyPressEvent(QKeyEvent* event) override;

private:
    BOOL MakeWindow();

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    int m_result = IDCANCEL;
    bool m_ended = false;
    bool m_modal = false;
};

// The hook sees the dialog after OnInitDialog and returns the button that
// is pressed (IDOK, IDCANCEL or a command identifier); it is asked again
// while the dialog stays open (a refused OK), at most 16 times, then the
// dialog is cancelled. An empty hook restores real dialogs; returns the
// hook it replaces.
using DialogHook = std::function<int(CDialog& dialog)>;
DialogHook SetDialogHook(DialogHook hook);
