// BSTR, the string of COM calls: UTF-16 text with its byte length stored in
// front of it and a zero after it. A null BSTR is the empty text. Strings are
// made and freed in the shared platform library, so one module may free what
// another made.
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/text/CString.h"

#include <string>
#include <string_view>

using BSTR = OLECHAR*;

// Null when the memory cannot be had or the length is too large.
BSTR SysAllocString(LPCOLESTR text);
// `length` characters of `text` (null: left zeroed) and a terminating zero.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
// The length in characters, from the stored prefix (so zero characters
// inside count); 0 for null.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

// Owns one BSTR.
class CComBSTR
{
public:
    CComBSTR() = default;
    explicit CComBSTR(std::u16string_view text);
    // The text given in code page 932.
    explicit CComBSTR(const CString& text);
    CComBSTR(const CComBSTR& other);
    CComBSTR& operator=(const CComBSTR& other);
    CComBSTR(CComBSTR&& other) noexcept;
    CComBSTR& operator=(CComBSTR&& other) noexcept;
    ~CComBSTR();

    operator BSTR() const { return m_str; }
    UINT Length() const { return SysStringLen(m_str); }
    std::u16string_view View() const { return std::u16string_view(m_str ? m_str : u"", Length()); }
    void Attach(BSTR text);
    BSTR Detach();
    // Frees the held string; the address of the now null member, for a call
    // that hands out a new string.
    BSTR* operator&();

    BSTR m_str = nullptr;
};
