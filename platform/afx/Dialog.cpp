/*
 * Implements CDialog on QDialog. MakeWindow creates the handle, resets the result and runs
 * OnInitDialog; DoModal and Create both go through it, and DestroyDialogWindow removes what
 * OnInitDialog built so the same object can be shown again. EndDialog stores the result in
 * m_result and sets m_ended, and DoModal reads both. While a hook is set with SetDialogHook,
 * DoModal asks the hook for button presses instead of running Qt's modal loop. Buttons and the
 * Enter key reach the dialog as WM_COMMAND and are routed by OnCmdMsg to the dialog's map, then to
 * the application.
 */
#include "platform/afx/Dialog.h"

#include "platform/afx/App.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/process/HookSlot.h"
#include "platform/text/QtText.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/WindowClasses.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <utility>

namespace {

CHookSlot<DialogHook> g_hook;

// A dialog that stays open however often the script answers is cancelled.
constexpr int kMaximumHookAnswers = 16;

} // namespace

DialogHook SetDialogHook(DialogHook hook)
{
    return g_hook.Set(std::move(hook));
}

CDialog::CDialog(UINT templateId, CWnd* parent)
    : QDialog(parent ? parent->GetWindowWidget() : nullptr)
    , m_nIDTemplate(templateId)
    , m_pParentWnd(parent)
{
    setFont(MapDesignFont("ＭＳ Ｐゴシック", 9));
    // IDOK and IDCANCEL run the virtual OnOK and OnCancel, so button clicks, Enter, Escape and the
    // hook's answers all end in a derived class's overrides.
    AddCommand(IDOK, [this] { OnOK(); });
    AddCommand(IDCANCEL, [this] { OnCancel(); });
}

CDialog::~CDialog() = default;

BOOL CDialog::MakeWindow()
{
    if (GetSafeHwnd() || !CreateWindowHandle("#32770"))
        return FALSE;
    // Resetting here lets a dialog run again after an earlier run; a dialog closed without any
    // EndDialog reports IDCANCEL.
    m_ended = false;
    m_result = IDCANCEL;
    if (!OnInitDialog()) {
        // A refused OnInitDialog also removes whatever controls it had built before refusing.
        DestroyDialogWindow();
        return FALSE;
    }
    return TRUE;
}

INT_PTR CDialog::DoModal()
{
    if (!MakeWindow())
        return -1;
    m_modal = true;
    const DialogHook hook = g_hook.Get();
    if (hook) {
        // An override that refuses OK leaves m_ended false, so the hook is asked again. A hook
        // that always answers IDOK to an OnOK that always refuses is asked 16 times, and the
        // dialog then ends with IDCANCEL.
        for (int answer = 0; answer < kMaximumHookAnswers && !m_ended; ++answer) {
            int button = hook(*this);
            // The script may have ended the dialog through its controls.
            if (m_ended)
                break;
            if (button == IDOK)
                OnOK();
            else if (button == IDCANCEL)
                OnCancel();
            else
                SendMessage(WM_COMMAND, static_cast<WPARAM>(button), 0);
        }
        if (!m_ended)
            EndDialog(IDCANCEL);
    } else {
        // exec returns once done() runs, which EndDialog calls; accept and reject are routed to
        // OnOK and OnCancel, so closing through Qt takes the same path.
        exec();
    }
    m_modal = false;
    int result = m_result;
    // Tearing the window down lets a later DoModal or Create build fresh controls; the result was
    // copied before this.
    DestroyDialogWindow();
    return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    if (GetSafeHwnd())
        return FALSE;
    m_nIDTemplate = templateId;
    // The parent is only changed for a different parent that has a widget. Passing windowFlags()
    // keeps the dialog a window, where setParent with one argument would drop its window type.
    if (parent && parent != m_pParentWnd && parent->GetWindowWidget()) {
        m_pParentWnd = parent;
        setParent(parent->GetWindowWidget(), windowFlags());
    }
    return MakeWindow();
}

void CDialog::EndDialog(int result)
{
    m_result = result;
    m_ended = true;
    // done() hides the dialog and, during exec, ends the modal loop.
    QDialog::done(result);
}

void CDialog::ConnectCommandButton(QAbstractButton* button, int id)
{
    ::SetDlgCtrlID(button, id);
    // The command goes out with the identifier in wParam, so its notification part is BN_CLICKED,
    // and the button's handle in lParam.
    QObject::connect(button, &QAbstractButton::clicked, this, [this, button, id] {
        SendMessage(
            WM_COMMAND, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(GetWidgetHandle(button)));
    });
}

void CDialog::AddOkCancelRow(QBoxLayout* layout)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(ToQString("OK"), this);
    // As the default button, OK is what Enter clicks, since keyPressEvent then leaves the key to
    // QDialog.
    ok->setDefault(true);
    ConnectCommandButton(ok, IDOK);
    auto* cancel = new QPushButton(ToQString("キャンセル"), this);
    ConnectCommandButton(cancel, IDCANCEL);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

CString CDialog::GetEditText(int id) const
{
    // qobject_cast gives null both for a missing control and for one of another kind.
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id));
    return edit ? FromQString(edit->text()) : CString();
}

void CDialog::SetEditText(int id, const CString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id)))
        edit->setText(ToQString(text));
}

bool CDialog::IsChecked(int id) const
{
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    return button && button->isChecked();
}

void CDialog::SetChecked(int id, bool checked)
{
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
        button->setChecked(checked);
}

void CDialog::SetDigitsOnly(QLineEdit* edit)
{
    // The pattern also accepts the empty string, so an edit may be left empty; signs and decimal
    // points cannot be typed.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

BOOL CDialog::RefuseInput(const CString& text, int controlId)
{
    // The dialog may go while the box is up.
    QPointer<CDialog> alive(this);
    AfxMessageBox(text, MB_OK);
    // QPointer becomes null if the dialog is deleted during the box's event loop, so no member is
    // touched afterwards.
    if (!alive)
        return FALSE;
    if (QWidget* control = GetDlgItem(controlId))
        control->setFocus(Qt::OtherFocusReason);
    return FALSE;
}

BOOL CDialog::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // The dialog's own map first, then the application's; no frame is on this route.
    if (CWnd::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, code, extra, handlerInfo);
}

void CDialog::keyPressEvent(QKeyEvent* event)
{
    // Return with no modifier, or keypad Enter with no modifier beyond the keypad one.
    const bool enter = (event->key() == Qt::Key_Return && event->modifiers() == Qt::NoModifier)
        || (event->key() == Qt::Key_Enter
            && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier);
    if (enter) {
        const auto buttons = findChildren<QPushButton*>();
        // Only a default button that is visible counts.
        const bool hasDefault = std::any_of(buttons.begin(), buttons.end(),
            [](const QPushButton* button) { return button->isDefault() && button->isVisible(); });
        if (!hasDefault) {
            // Without a visible default button, Enter is sent as IDOK through the command route
            // instead of going to QDialog.
            SendMessage(WM_COMMAND, IDOK, 0);
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

BOOL CDialog::DestroyDialogWindow()
{
    if (!GetSafeHwnd())
        return FALSE;
    DestroyWindow();
    hide();
    // The dialog keeps a pointer of its own to its size grip: dropped here,
    // it would be moved on the next window's first resize after deletion.
    setSizeGripEnabled(false);
    // Deleting the direct children also removes their own children, so every control OnInitDialog
    // built goes.
    const auto children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        delete child;
    // The layout is deleted as well, because QWidget::setLayout refuses a new layout while one is
    // set, so the next OnInitDialog could not install its own.
    delete layout();
    return TRUE;
}
