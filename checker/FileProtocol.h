// The protocol of "file:" URLs: the status of a local file.
#pragma once

#include "checker/CheckProtocol.h"

// The file is the one that the URL's path (with its query, if any) names; a
// check never opens it. Only local files are checked: a URL whose host is
// neither empty nor "localhost" gives RESULT_ERRORUNKNOWN. Settings and
// Abort have nothing to act on.
class CFILEProtocol : public CCheckProtocol
{
public:
    // RESULT_OK with HTTP status 200, the file's modification time and its
    // size (0xFFFFFFFF for 2 GiB or more, which the result cannot hold);
    // RESULT_ERRORUNKNOWN when the status cannot be read.
    void Perform(const CCheckRequest& request, std::int32_t method, CCheckResult& result) override;
    BOOL IsActive() override { return TRUE; }
    void Abort() override { }
    void SetUseProxy(BOOL) override { }
    void SetProxyAddress(const CString&) override { }
    void SetProxyPort(int) override { }
    void SetUser(const CString&) override { }
    void SetPassword(const CString&) override { }
    void SetTimeout(int) override { }
    void SetStopEvent(CEvent*) override { }
    void SetUserAgent(const CString&) override { }
};
