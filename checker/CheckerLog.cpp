#include "checker/CheckerLog.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& WriterMutex()
{
    static std::mutex mutex;
    return mutex;
}

CheckerLogWriter& Writer()
{
    static CheckerLogWriter writer;
    return writer;
}

} // namespace

CheckerLogWriter SetCheckerLogWriter(CheckerLogWriter writer)
{
    std::lock_guard<std::mutex> lock(WriterMutex());
    std::swap(Writer(), writer);
    return writer;
}

void WriteCheckerLog(const CString& line)
{
    CheckerLogWriter writer;
    {
        std::lock_guard<std::mutex> lock(WriterMutex());
        writer = Writer();
    }
    // Outside the lock: the writer may take a while or log again.
    if (writer)
        writer(line);
}
