// The link-check and page-save commands of a document window: which run
// each check, fetch, save and state command (and its toolbar button) starts
// through the editing controller, and when each is enabled. The other
// commands are ChildFrameCommands.cpp's; the runs themselves are the
// controller's.
#include "shell/ChildFrame.h"

#include "checker/DownloaderConfig.h"
#include "document/QbEditor.h"
#include "model/ChangeStateOptions.h"
#include "platform/window/WaitCursor.h"
#include "resources/Resource.h"
#include "ui/ChangeStateDlg.h"
#include "ui/SaveParamDlg.h"

#include <cstdint>

// Registers the menu commands and toolbar buttons that start link checks, title and comment
// fetches, header and body views, stopping, page saving and state changes through the editing
// controller, each with a handler that decides when it is enabled. Every handler checks `m_editor`
// first, so with no controller nothing runs and everything shows disabled. A menu item and its
// button share one start lambda. They differ in enabling: menu items ask the controller's Can…
// check for their exact run, while every button is enabled whenever the controller is idle and has
// a focused object.
void CChildFrame::RegisterRunCommands()
{
    // The link-check runs: (command, button, run kind, scope).
    struct Check
    {
        UINT id;
        UINT button;
        std::int32_t kind;
        int scope;
    };
    const Check checks[] = {
        {ID_CHECK_START, ID_BUTTON_CHECK, RUN_CHECK, 0},
        {ID_CHECK_FOLDER, ID_BUTTON_CHECK_FOLDER, RUN_CHECK, 1},
        {ID_CHECK_TREE, ID_BUTTON_CHECK_TREE, RUN_CHECK, 2},
        {ID_GET_TITLE, 0, RUN_FETCH_TITLE, 0},
        {ID_GET_COMMENT, 0, RUN_FETCH_COMMENT, 0},
        {ID_CHECK_HEADER, 0, RUN_VIEW_HEADERS, 0},
        {ID_CHECK_BODY, 0, RUN_VIEW_BODY, 0},
    };
    for (const Check& check : checks) {
        // Kind and scope are copied into the lambda because `check` refers into a local array that
        // is gone once registration returns, while the handlers live on.
        auto start = [this, kind = check.kind, scope = check.scope] {
            if (m_editor)
                m_editor->StartCheck(kind, scope, CQbObjectVector(), CQbCheckerListenerVector());
        };
        AddCommand(check.id, start);
        AddUpdateCommandUI(check.id, [this, kind = check.kind, scope = check.scope](CCmdUI* cmdUI) {
            cmdUI->Enable(m_editor && m_editor->CanStartCheck(kind, scope));
        });
        // The fetch and view runs have button 0, so they get a menu command only.
        if (check.button == 0)
            continue;
        AddCommand(check.button, start);
        // A button does not ask CanStartCheck for its kind and scope, so a button can be enabled
        // while its menu item is not.
        AddUpdateCommandUI(check.button, [this](CCmdUI* cmdUI) {
            cmdUI->Enable(m_editor && !m_editor->IsBusy() && m_editor->HasFocusedObject());
        });
    }
    AddCommand(ID_CHECK_STOP, [this] {
        // The wait cursor stays up for the length of Stop and goes when `wait` leaves the scope.
        CWaitCursor wait;
        if (m_editor)
            m_editor->Stop();
    });
    AddUpdateCommandUI(
        ID_CHECK_STOP, [this](CCmdUI* cmdUI) { cmdUI->Enable(m_editor && m_editor->CanStop()); });

    // The plain save passes no run config (nullptr); SavePagesWithParameters differs only in
    // passing the config built from its dialog.
    auto savePages = [this] {
        if (m_editor)
            m_editor->SavePages(0, CQbObjectVector(), CString(), nullptr);
    };
    AddCommand(ID_SAVE_PAGES, savePages);
    AddUpdateCommandUI(ID_SAVE_PAGES,
        [this](CCmdUI* cmdUI) { cmdUI->Enable(m_editor && m_editor->CanSavePages(0)); });
    AddCommand(ID_BUTTON_SAVE_PAGES, savePages);
    AddUpdateCommandUI(ID_BUTTON_SAVE_PAGES, [this](CCmdUI* cmdUI) {
        cmdUI->Enable(m_editor && !m_editor->IsBusy() && m_editor->HasFocusedObject());
    });
    AddCommand(ID_SAVE_PAGES_WITH_PARAMETERS, [this] { SavePagesWithParameters(); });
    AddUpdateCommandUI(ID_SAVE_PAGES_WITH_PARAMETERS,
        [this](CCmdUI* cmdUI) { cmdUI->Enable(m_editor && m_editor->CanSavePages(0)); });

    // Resetting the state: the selected nodes only.
    auto resetOptions = [] {
        ChangeStateOptions options;
        options.scope = 0;
        return options;
    };
    // The options are rebuilt on each call, and the update handler builds the same ones, so the
    // enabled state and the action agree.
    auto resetState = [this, resetOptions] {
        if (m_editor)
            m_editor->ChangeState(resetOptions());
    };
    AddCommand(ID_RESET_STATE, resetState);
    AddUpdateCommandUI(ID_RESET_STATE, [this, resetOptions](CCmdUI* cmdUI) {
        cmdUI->Enable(m_editor && m_editor->CanChangeState(resetOptions()));
    });
    // The reset and change-state buttons get their enabling from the loop at the end, not from
    // CanChangeState.
    AddCommand(ID_BUTTON_RESET_STATE, resetState);
    auto changeState = [this] {
        CChangeStateDlg dialog(this);
        // The controller is checked after the dialog closes, so Cancel, or a controller gone
        // meanwhile, changes nothing.
        if (dialog.DoModal() == IDOK && m_editor)
            m_editor->ChangeState(dialog.GetOptions());
    };
    AddCommand(ID_CHANGE_STATE, changeState);
    AddUpdateCommandUI(ID_CHANGE_STATE, [this](CCmdUI* cmdUI) {
        // Enabling is judged with default options, not with whatever the dialog will return.
        cmdUI->Enable(m_editor && m_editor->CanChangeState(ChangeStateOptions()));
    });
    AddCommand(ID_BUTTON_CHANGE_STATE, changeState);
    for (UINT button : {ID_BUTTON_RESET_STATE, ID_BUTTON_CHANGE_STATE}) {
        AddUpdateCommandUI(button, [this](CCmdUI* cmdUI) {
            cmdUI->Enable(m_editor && !m_editor->IsBusy() && m_editor->HasFocusedObject());
        });
    }
}

void CChildFrame::SavePagesWithParameters()
{
    CSaveParamDlg dialog(this);
    // On Cancel or without a controller, CreateRunConfig is never called and nothing is saved.
    if (dialog.DoModal() != IDOK || !m_editor)
        return;
    m_editor->SavePages(0, CQbObjectVector(), CString(), dialog.CreateRunConfig());
}
