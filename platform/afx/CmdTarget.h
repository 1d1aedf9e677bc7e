// Command routing of the class library: every command carries a numeric
// identifier; a command target answers the commands it knows through its
// command map, and OnCmdMsg passes the rest along a chain that each kind of
// window defines (a frame asks its view, the view its document, ...).
//
// The same route answers the update requests of menus and toolbar buttons: a
// CCmdUI names the command and takes the answer (enabled, checked, text).
#pragma once

#include "platform/WinTypes.h"

#include <functional>
#include <vector>

class CCmdTarget;
class CCmdUI;
class CMenu;
class CWnd;
class QAction;

// The notification codes OnCmdMsg routes: the command itself, and the request
// for its state, whose `extra` is the CCmdUI to fill.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

// Filled instead of running the handler: asks whether anyone handles a command.
struct AFX_CMDHANDLERINFO
{
    CCmdTarget* pTarget = nullptr;
};

class CCmdTarget
{
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    // Looks the command up in this target's own command map. With
    // `handlerInfo`, a command handler is only reported, not run. An update
    // handler that calls ContinueRouting leaves the request unanswered, so
    // the next target on the route is asked too.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo);

protected:
    // The command map. A later entry for an identifier wins over an earlier
    // one, so a derived class's constructor overrides its base's entries.
    void AddCommand(UINT id, std::function<void()> handler);
    void AddCommandRange(UINT first, UINT last, std::function<void(UINT)> handler);
    // The handler's FALSE leaves the command unhandled, so routing goes on.
    void AddCommandEx(UINT first, UINT last, std::function<BOOL(UINT)> handler);
    void AddUpdateCommandUI(UINT id, std::function<void(CCmdUI*)> handler);
    void AddUpdateCommandUIRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler);

private:
    struct Entry
    {
        UINT first;
        UINT last;
        int code;
        std::function<BOOL(UINT, CCmdUI*)> call;
    };
    std::vector<Entry> m_commandMap;
};

// The state of one command shown somewhere: a menu item (m_pMenu set), a
// toolbar button or status-bar pane (m_pOther set), or nothing (a test of the
// state before a command runs).
class CCmdUI
{
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL on = TRUE);
    // 0 unchecked, 1 checked, 2 indeterminate (shown checked).
    virtual void SetCheck(int check = 1);
    virtual void SetRadio(BOOL on = TRUE);
    // Only menu items show a text of their own.
    virtual void SetText(LPCSTR text);
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Asks the route starting at `target`; a command that no update handler
    // answers is enabled exactly when some target handles the command, if
    // `disableIfNoHandler`. TRUE when an update handler answered.
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;
    CMenu* m_pSubMenu = nullptr;
    CWnd* m_pOther = nullptr;
    // The menu item or toolbar button that shows the command; may be null.
    QAction* m_pAction = nullptr;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
};

// Only records the answer: the test a command passes before it runs.
class CTestCmdUI : public CCmdUI
{
public:
    void Enable(BOOL on = TRUE) override;
    void SetCheck(int) override { }
    void SetRadio(BOOL) override { }
    void SetText(LPCSTR) override { }

    BOOL m_bEnabled = TRUE;
};

// Runs a command from a menu, a button or an accelerator as the class library
// does: the command's state is asked first and a disabled command does
// nothing. TRUE when the command was handled or refused.
BOOL ExecuteCommand(CCmdTarget* target, UINT id);
