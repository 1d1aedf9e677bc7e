// Included into every test source: failure messages show code page 932 text
// as UTF-8 instead of escaped bytes or pointer values.
#pragma once

#ifdef __cplusplus
#include "platform/text/CString.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

void PrintTo(const CString& text, std::ostream* os);

namespace testing {
namespace internal {

// A C string compared with a CString is text, not a pointer.
template <>
class FormatForComparison<const char*, CString>
{
public:
    static std::string Format(const char* value) { return PrintToString(CString(value)); }
};

template <>
class FormatForComparison<char*, CString>
{
public:
    static std::string Format(char* value) { return PrintToString(CString(value)); }
};

} // namespace internal
} // namespace testing
#endif
