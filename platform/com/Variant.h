// VARIANT, the typed value of IDispatch calls. This layer carries what its
// callers pass: nothing, null, 32-bit integers and strings.
#pragma once

#include "platform/com/BStr.h"

using VARTYPE = unsigned short;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_BSTR = 8;

struct VARIANT
{
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;
        BSTR bstrVal;
        ULONGLONG llReserved;
    };
};
using VARIANTARG = VARIANT;

void VariantInit(VARIANT* value);
// Frees what the value holds and leaves it VT_EMPTY; DISP_E_BADVARTYPE for
// a type this layer does not know (the value is left as it was).
HRESULT VariantClear(VARIANT* value);
HRESULT VariantCopy(VARIANT* target, const VARIANT* source);
// Converts between VT_EMPTY, VT_I4 and VT_BSTR: an empty value is 0 or the
// empty text, a number its decimal text, a text in decimal digits (blanks
// around them allowed) its number. DISP_E_TYPEMISMATCH for any other text or
// type, DISP_E_OVERFLOW for a number past 32 bits. `target` may be `source`.
HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, WORD flags, VARTYPE type);

// Owns one VARIANT.
class CComVariant : public VARIANT
{
public:
    CComVariant() { VariantInit(this); }
    explicit CComVariant(LONG number)
    {
        VariantInit(this);
        vt = VT_I4;
        lVal = number;
    }
    explicit CComVariant(std::u16string_view text)
    {
        VariantInit(this);
        vt = VT_BSTR;
        bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    }
    CComVariant(const CComVariant& other)
    {
        VariantInit(this);
        VariantCopy(this, &other);
    }
    CComVariant& operator=(const CComVariant& other)
    {
        if (this != &other)
            VariantCopy(this, &other);
        return *this;
    }
    ~CComVariant() { VariantClear(this); }
};
