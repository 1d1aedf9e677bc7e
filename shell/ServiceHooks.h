// The shell's side of the hooks through which lower layers reach the main
// window and the browser: the link checker's log lines, the registry's
// notices and the plug-ins' lines go to the log, the document's status texts
// to the status bar, and its question for the browser's current page to the
// browsers' DDE services;
// the searcher reads a node's columns as the lists show them.
// The program keeps one object of this class for as long as its main window
// may receive them; it restores the hooks it replaced when it goes.
#pragma once

#include "checker/CheckerLog.h"
#include "document/ShellServices.h"
#include "platform/process/ProgramLog.h"
#include "platform/settings/RegistryStore.h"

class CShellServiceHooks
{
public:
    CShellServiceHooks();
    ~CShellServiceHooks();
    CShellServiceHooks(const CShellServiceHooks&) = delete;
    CShellServiceHooks& operator=(const CShellServiceHooks&) = delete;

private:
    CheckerLogWriter m_previousLogWriter;
    RegistryNoticeHook m_previousNoticeHook;
    ProgramLogWriter m_previousProgramLogWriter;
    StatusTextWriter m_previousStatusWriter;
    BrowserWindowInfoQuery m_previousBrowserQuery;
    ColumnTextSource m_previousColumnSource;
};
