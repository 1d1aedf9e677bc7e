/*
 * Routes commands by id to handlers a target registers at run time. Each entry holds an id range,
 * a notification code and a callable. OnCmdMsg searches the entries newest first and either
 * reports, runs or updates. DoUpdate runs the update handlers for one CCmdUI and, when asked,
 * enables the item according to whether any command handler exists. ExecuteCommand first checks
 * the enabled state through a CTestCmdUI and runs the command only when it is enabled.
 */
#include "platform/afx/CmdTarget.h"

#include "platform/text/QtText.h"

#include <QAction>

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // Searching in reverse makes the latest registration win where ranges overlap.
    for (auto entry = m_commandMap.rbegin(); entry != m_commandMap.rend(); ++entry) {
        if (entry->code != code || id < entry->first || id > entry->last)
            continue;
        // With handlerInfo set, this only reports that a handler exists and calls nothing.
        if (handlerInfo) {
            handlerInfo->pTarget = this;
            return TRUE;
        }
        if (code == CN_UPDATE_COMMAND_UI) {
            auto* cmdUI = static_cast<CCmdUI*>(extra);
            // The flag is cleared before the call; a handler that sets it makes the result FALSE,
            // so the caller keeps routing. It is cleared again afterwards.
            cmdUI->m_bContinueRouting = FALSE;
            entry->call(id, cmdUI);
            BOOL answered = !cmdUI->m_bContinueRouting;
            cmdUI->m_bContinueRouting = FALSE;
            return answered;
        }
        return entry->call(id, nullptr);
    }
    return FALSE;
}

void CCmdTarget::AddCommand(UINT id, std::function<void()> handler)
{
    m_commandMap.push_back({id, id, CN_COMMAND, [handler](UINT, CCmdUI*) {
                                handler();
                                return TRUE;
                            }});
}

void CCmdTarget::AddCommandRange(UINT first, UINT last, std::function<void(UINT)> handler)
{
    m_commandMap.push_back({first, last, CN_COMMAND, [handler](UINT id, CCmdUI*) {
                                handler(id);
                                return TRUE;
                            }});
}

void CCmdTarget::AddCommandEx(UINT first, UINT last, std::function<BOOL(UINT)> handler)
{
    // The handler's result becomes OnCmdMsg's, so a FALSE lets routing continue.
    m_commandMap.push_back(
        {first, last, CN_COMMAND, [handler](UINT id, CCmdUI*) { return handler(id); }});
}

void CCmdTarget::AddUpdateCommandUI(UINT id, std::function<void(CCmdUI*)> handler)
{
    AddUpdateCommandUIRange(id, id, std::move(handler));
}

void CCmdTarget::AddUpdateCommandUIRange(
    UINT first, UINT last, std::function<void(CCmdUI*)> handler)
{
    m_commandMap.push_back({first, last, CN_UPDATE_COMMAND_UI, [handler](UINT, CCmdUI* cmdUI) {
                                handler(cmdUI);
                                return TRUE;
                            }});
}

void CCmdUI::Enable(BOOL on)
{
    if (m_pAction)
        m_pAction->setEnabled(on != FALSE);
    // The flag is recorded even without an action, so DoUpdate sees that a handler decided the
    // state.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check)
{
    if (!m_pAction)
        return;
    m_pAction->setCheckable(true);
    m_pAction->setChecked(check != 0);
}

void CCmdUI::SetRadio(BOOL on)
{
    SetCheck(on ? 1 : 0);
}

void CCmdUI::SetText(LPCSTR text)
{
    if (m_pAction && m_pMenu)
        m_pAction->setText(ToQString(text));
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler)
{
    if (!target)
        return FALSE;
    m_bEnableChanged = FALSE;
    BOOL answered = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    // When no update handler called Enable, the item is enabled exactly when a command handler
    // exists.
    if (disableIfNoHandler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info;
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return answered;
}

void CTestCmdUI::Enable(BOOL on)
{
    m_bEnabled = on;
    m_bEnableChanged = TRUE;
}

BOOL ExecuteCommand(CCmdTarget* target, UINT id)
{
    if (!target)
        return FALSE;
    CTestCmdUI state;
    state.m_nID = id;
    target->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr);
    // A disabled command counts as handled (TRUE) but never runs.
    if (!state.m_bEnabled)
        return TRUE;
    return target->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
}
