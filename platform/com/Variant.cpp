/*
 * Implements the lifetime and conversions of VARIANT for the four types this layer knows. Every
 * function that reads a type refuses any other with DISP_E_BADVARTYPE before changing anything.
 * VariantClear frees a held string and reinitialises the value. VariantCopy and VariantChangeType
 * build their new value in a local VARIANT first and only then clear and overwrite the target, so
 * a failed allocation or parse leaves the target as it was.
 */
#include "platform/com/Variant.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

bool KnownType(VARTYPE type)
{
    return type == VT_EMPTY || type == VT_NULL || type == VT_I4 || type == VT_BSTR;
}

// Reads a decimal number with optional blanks around it.
HRESULT ParseNumber(BSTR text, LONG& number)
{
    std::u16string_view view(text ? text : u"", SysStringLen(text));
    std::size_t first = view.find_first_not_of(u" \t");
    std::size_t last = view.find_last_not_of(u" \t");
    // Empty or all-blank text is no number.
    if (first == std::u16string_view::npos)
        return DISP_E_TYPEMISMATCH;
    view = view.substr(first, last - first + 1);
    bool negative = false;
    if (view.front() == u'-' || view.front() == u'+') {
        negative = view.front() == u'-';
        view.remove_prefix(1);
    }
    if (view.empty())
        return DISP_E_TYPEMISMATCH;
    long long value = 0;
    for (char16_t c : view) {
        if (c < u'0' || c > u'9')
            return DISP_E_TYPEMISMATCH;
        value = value * 10 + (c - u'0');
        // One past LONG's maximum is let through so that "-2147483648" parses; the test after each
        // digit also keeps long long from overflowing on long text.
        if (value > static_cast<long long>(std::numeric_limits<LONG>::max()) + 1)
            return DISP_E_OVERFLOW;
    }
    if (negative)
        value = -value;
    // Only a positive value can get past the maximum to here: "2147483648" fails, while
    // "-2147483648" fits.
    if (value > std::numeric_limits<LONG>::max())
        return DISP_E_OVERFLOW;
    number = static_cast<LONG>(value);
    return S_OK;
}

} // namespace

void VariantInit(VARIANT* value)
{
    std::memset(value, 0, sizeof *value);
    value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* value)
{
    if (!value)
        return E_INVALIDARG;
    if (!KnownType(value->vt))
        return DISP_E_BADVARTYPE;
    if (value->vt == VT_BSTR)
        SysFreeString(value->bstrVal);
    VariantInit(value);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* target, const VARIANT* source)
{
    if (!target || !source)
        return E_INVALIDARG;
    if (!KnownType(source->vt))
        return DISP_E_BADVARTYPE;
    // This is a shallow copy; a string is then replaced by its own copy, so target and source
    // never share a string.
    VARIANT copy = *source;
    if (source->vt == VT_BSTR && source->bstrVal) {
        copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    }
    if (HRESULT cleared = VariantClear(target); FAILED(cleared)) {
        if (copy.vt == VT_BSTR)
            SysFreeString(copy.bstrVal);
        return cleared;
    }
    *target = copy;
    return S_OK;
}

HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, WORD /*flags*/, VARTYPE type)
{
    if (!target || !source)
        return E_INVALIDARG;
    if (!KnownType(source->vt) || !KnownType(type))
        return DISP_E_BADVARTYPE;
    VARIANT result;
    VariantInit(&result);
    result.vt = type;
    // The same type means a plain copy, or nothing at all when converting in place.
    if (source->vt == type)
        return target == source ? S_OK : VariantCopy(target, source);
    if (type == VT_I4 && source->vt == VT_EMPTY) {
        result.lVal = 0;
    } else if (type == VT_I4 && source->vt == VT_BSTR) {
        if (HRESULT parsed = ParseNumber(source->bstrVal, result.lVal); FAILED(parsed))
            return parsed;
    } else if (type == VT_BSTR && (source->vt == VT_EMPTY || source->vt == VT_I4)) {
        std::u16string text;
        if (source->vt == VT_I4) {
            for (char c : std::to_string(source->lVal))
                text.push_back(static_cast<char16_t>(c));
        }
        result.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (!result.bstrVal)
            return E_OUTOFMEMORY;
    } else {
        return DISP_E_TYPEMISMATCH;
    }
    // Clearing only now lets `target` be `source`, since its text has already been read or copied.
    VariantClear(target);
    *target = result;
    return S_OK;
}
