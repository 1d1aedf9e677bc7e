// The two date texts of the entries' time columns and dialogs.
#pragma once

#include "platform/text/CString.h"

#include <cstdint>

// "%Y/%m/%d %H:%M:%S" in local time; empty for a time that is not set.
CString FormatDateTime(std::int32_t time);
// "%Y/%m/%d %H:%M".
CString FormatDateTimeShort(std::int32_t time);
