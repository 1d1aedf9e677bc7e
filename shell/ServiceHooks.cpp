/*
 * Installs the shell's handlers into six process-wide hooks when constructed, keeping the handler
 * each setter hands back, and puts those handlers back when destroyed.
 */
#include "shell/ServiceHooks.h"

#include "shell/AppServices.h"
#include "shell/BrowserDDE.h"
#include "ui/ColumnManager.h"

CShellServiceHooks::CShellServiceHooks()
    : m_previousLogWriter(SetCheckerLogWriter(PostLog))
    , m_previousNoticeHook(SetRegistryNoticeHook(PostLog))
    , m_previousProgramLogWriter(SetProgramLogWriter(PostLog))
    , m_previousStatusWriter(SetStatusTextWriter(SetStatusText))
    , m_previousBrowserQuery(SetBrowserWindowInfoQuery(QueryBrowserWindowInfoByDde))
    , m_previousColumnSource(SetColumnTextSource([](const CQbObject& node, int columnId) {
        return GetColumnManager().GetColumnText(&node, columnId);
    }))
{
}

// Restores the hooks in the reverse order of installation, so each hook gets back what it held
// before this object replaced it.
CShellServiceHooks::~CShellServiceHooks()
{
    SetColumnTextSource(std::move(m_previousColumnSource));
    SetBrowserWindowInfoQuery(std::move(m_previousBrowserQuery));
    SetStatusTextWriter(std::move(m_previousStatusWriter));
    SetProgramLogWriter(std::move(m_previousProgramLogWriter));
    SetRegistryNoticeHook(std::move(m_previousNoticeHook));
    SetCheckerLogWriter(std::move(m_previousLogWriter));
}
