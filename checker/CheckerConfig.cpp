/*
 * Registers each run message by name during static start-up, and keeps the keep-alive flag under
 * the config's mutex because workers read it while the driver sets it.
 */
#include "checker/CheckerConfig.h"

#include "platform/window/Wnd.h"

const UINT CCheckerConfig::WM_CHECKSTARTED
    = RegisterWindowMessage("CCheckerConfig::WM_CHECKSTARTED");
const UINT CCheckerConfig::WM_CHECKPROGRESSED
    = RegisterWindowMessage("CCheckerConfig::WM_CHECKPROGRESSED");
const UINT CCheckerConfig::WM_CHECKFINISHED
    = RegisterWindowMessage("CCheckerConfig::WM_CHECKFINISHED");
const UINT CCheckerConfig::WM_CHECKERFINISHED
    = RegisterWindowMessage("CCheckerConfig::WM_CHECKERFINISHED");
const UINT CCheckerConfig::WM_CHECKERTHREADFINISHED
    = RegisterWindowMessage("CCheckerConfig::WM_CHECKERTHREADFINISHED");

CCheckerConfig::~CCheckerConfig() = default;

BOOL CCheckerConfig::IsKeepAlive()
{
    CSingleLock guard(&lock);
    // A refused lock reads as FALSE, so a worker then ends rather than waiting for work.
    return guard.Lock() && m_keepAlive;
}

void CCheckerConfig::SetKeepAlive(BOOL keepAlive)
{
    CSingleLock guard(&lock);
    if (guard.Lock())
        m_keepAlive = keepAlive;
}
