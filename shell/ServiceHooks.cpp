#include "shell/ServiceHooks.h"

#include "shell/AppServices.h"

CShellServiceHooks::CShellServiceHooks()
    : m_previousLogWriter(SetCheckerLogWriter(PostLog))
    , m_previousNoticeHook(SetRegistryNoticeHook(PostLog))
{
}

CShellServiceHooks::~CShellServiceHooks()
{
    SetRegistryNoticeHook(std::move(m_previousNoticeHook));
    SetCheckerLogWriter(std::move(m_previousLogWriter));
}
