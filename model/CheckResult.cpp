/*
 * Maps result codes and request kinds to printable names, and classifies HTTP status codes by
 * exact value or range.
 */
#include "model/CheckResult.h"

namespace {

// Indexes the name table when 0 <= value < count; otherwise, as for 6 or -1 with six names, prints
// the number in decimal.
CString NameOrNumber(const char* const names[], std::int32_t count, std::int32_t value)
{
    if (value >= 0 && value < count)
        return names[value];
    CString text;
    text.Format("%d", value);
    return text;
}

} // namespace

CString GetResultCodeName(std::int32_t code)
{
    static const char* const names[] = {"RESULT_OK", "RESULT_ERRORUNKNOWN", "RESULT_ERRORTIMEOUT",
        "RESULT_ERRORBADURL", "RESULT_ERRORUNKNOWNSERVICE", "RESULT_ERRORSAVE"};
    return NameOrNumber(names, 6, code);
}

CString GetRequestKindName(std::int32_t kind)
{
    static const char* const names[] = {"REQUEST_NONE", "REQUEST_LOCAL", "REQUEST_FTP",
        "REQUEST_HEAD", "REQUEST_GET", "REQUEST_POST"};
    return NameOrNumber(names, 6, kind);
}

bool IsSuccessStatus(std::int32_t status)
{
    return status >= 200 && status <= 299;
}

bool IsMovedPermanentlyStatus(std::int32_t status)
{
    return status == 301;
}

bool IsMovedTemporarilyStatus(std::int32_t status)
{
    // Both 302 and 307 are temporary moves; 303 and 308 pass none of these tests.
    return status == 302 || status == 307;
}

bool IsNotModifiedStatus(std::int32_t status)
{
    return status == 304;
}

bool IsRequestTimeoutStatus(std::int32_t status)
{
    return status == 408;
}
