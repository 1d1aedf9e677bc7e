#include "shell/ServiceHooks.h"

#include "shell/AppServices.h"
#include "shell/BrowserDDE.h"

CShellServiceHooks::CShellServiceHooks()
    : m_previousLogWriter(SetCheckerLogWriter(PostLog))
    , m_previousNoticeHook(SetRegistryNoticeHook(PostLog))
    , m_previousStatusWriter(SetStatusTextWriter(SetStatusText))
    , m_previousBrowserQuery(SetBrowserWindowInfoQuery(QueryBrowserWindowInfoByDde))
{
}

CShellServiceHooks::~CShellServiceHooks()
{
    SetBrowserWindowInfoQuery(std::move(m_previousBrowserQuery));
    SetStatusTextWriter(std::move(m_previousStatusWriter));
    SetRegistryNoticeHook(std::move(m_previousNoticeHook));
    SetCheckerLogWriter(std::move(m_previousLogWriter));
}
