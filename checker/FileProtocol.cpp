#include "checker/FileProtocol.h"

#include "platform/FileApi.h"

#include <cstdint>

namespace {

// The result's size field is 32 bits wide.
constexpr std::int64_t kLargestReportedSize = 0x7FFFFFFF;
constexpr std::uint32_t kTooLargeSize = 0xFFFFFFFF;

} // namespace

void CFILEProtocol::Perform(const CCheckRequest& request, std::int32_t, CCheckResult& result)
{
    result.resultCode = RESULT_ERRORUNKNOWN;
    WinStatRecord status;
    if (WinStatPath(request.GetObjectPath(), &status) != 0)
        return;
    result.time = static_cast<std::int32_t>(status.st_mtim.tv_sec);
    result.resultCode = RESULT_OK;
    result.httpStatus = 200;
    result.size = status.st_size > kLargestReportedSize ? static_cast<std::int32_t>(kTooLargeSize)
                                                        : static_cast<std::int32_t>(status.st_size);
}
