#include "model/DateTimeText.h"

#include "foundation/DateTimeUtils.h"

CString FormatDateTime(std::int32_t time)
{
    return FormatTime(time, "%Y/%m/%d %H:%M:%S");
}

CString FormatDateTimeShort(std::int32_t time)
{
    return FormatTime(time, "%Y/%m/%d %H:%M");
}
