/*
 * Answers a file: URL from the local file's status alone: its modification time, its size and
 * status 200 when the file can be read.
 */
#include "checker/FileProtocol.h"

#include "platform/files/FileApi.h"

void CFILEProtocol::Perform(const CCheckRequest& request, std::int32_t, CCheckResult& result)
{
    result.resultCode = RESULT_ERRORUNKNOWN;
    // "file://host/path" names a file of that host, not the local one.
    if (!request.hostName.IsEmpty() && request.hostName.CompareNoCase("localhost") != 0)
        return;
    WinStatRecord status;
    if (WinStatPath(request.GetObjectPath(), &status) != 0)
        return;
    result.time = static_cast<std::int32_t>(status.st_mtim.tv_sec);
    result.resultCode = RESULT_OK;
    result.httpStatus = 200;
    result.size = ResultSize(status.st_size);
}
