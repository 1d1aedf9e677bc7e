// The shell's side of the hooks through which lower layers reach the log:
// the link checker's log lines and the registry's notices. The program keeps
// one object of this class for as long as its main window may receive lines;
// it restores the hooks it replaced when it goes.
#pragma once

#include "checker/CheckerLog.h"
#include "platform/RegistryStore.h"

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
};
