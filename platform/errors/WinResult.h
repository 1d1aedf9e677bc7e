// COM-style result codes with their Windows values.
#pragma once

#include "platform/WinTypes.h"

using HRESULT = LONG;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);

// Any code that is not negative succeeds, so S_FALSE (1) passes as well as S_OK.
inline bool SUCCEEDED(HRESULT result)
{
    return result >= 0;
}
// The E_ codes have the top bit set, so as a LONG they are negative.
inline bool FAILED(HRESULT result)
{
    return result < 0;
}
