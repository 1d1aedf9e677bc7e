// The base of the tests' check workers: a run's driver hands every worker
// the connection settings, which a worker that answers without a network
// accepts and ignores. A test's worker says how it checks, whether it is
// active, how it aborts and how it clones itself.
#pragma once

#include "checker/CheckerThread.h"

template <typename Item> class CFakeCheckWorker : public CCheckerThread<Item>
{
public:
    void SetUseProxy(BOOL) override { }
    void SetProxyAddress(const CString&) override { }
    void SetProxyPort(int) override { }
    void SetUser(const CString&) override { }
    void SetPassword(const CString&) override { }
    void SetTimeout(int) override { }
    void SetUserAgent(const CString&) override { }
};
