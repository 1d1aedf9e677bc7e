/*
 * Keeps BSTRs in one malloc block: a 4-byte byte-length prefix, the UTF-16 text, then a zero. A
 * BSTR points just past the prefix, and Header steps back to it for reading and freeing. CComBSTR
 * owns one such string: copying makes a new allocation of the same length, and moving hands the
 * pointer over.
 */
#include "platform/com/BStr.h"

#include "platform/text/CodePage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// The byte length sits in the four bytes before the text.
constexpr std::size_t kPrefix = sizeof(std::uint32_t);

std::uint32_t* Header(BSTR text)
{
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(text) - kPrefix);
}

} // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    // The byte length must fit its 32-bit prefix.
    if (length > (std::numeric_limits<std::uint32_t>::max() - kPrefix) / sizeof(OLECHAR) - 1)
        return nullptr;
    std::size_t bytes = static_cast<std::size_t>(length) * sizeof(OLECHAR);
    auto* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    auto prefix = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &prefix, kPrefix);
    auto* result = reinterpret_cast<BSTR>(block + kPrefix);
    if (text)
        std::memcpy(result, text, bytes);
    else
        std::memset(result, 0, bytes);
    // The terminator is written even when `text` was null and the characters were zeroed.
    result[length] = 0;
    return result;
}

BSTR SysAllocString(LPCOLESTR text)
{
    if (!text)
        return nullptr;
    // The length comes from the first zero, so the copy stops there.
    return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<char16_t>::length(text)));
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(Header(text));
}

UINT SysStringByteLen(BSTR text)
{
    if (!text)
        return 0;
    std::uint32_t bytes;
    std::memcpy(&bytes, Header(text), kPrefix);
    return bytes;
}

UINT SysStringLen(BSTR text)
{
    // Example: a prefix of 10 bytes gives 5 characters.
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

CComBSTR::CComBSTR(std::u16string_view text)
    : m_str(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())))
{
}

CComBSTR::CComBSTR(const CString& text)
    : CComBSTR(Cp932ToUtf16(text.Str()))
{
}

CComBSTR::CComBSTR(const CComBSTR& other)
    : m_str(other.m_str ? SysAllocStringLen(other.m_str, other.Length()) : nullptr)
{
}

CComBSTR& CComBSTR::operator=(const CComBSTR& other)
{
    if (this != std::addressof(other))
        Attach(other.m_str ? SysAllocStringLen(other.m_str, other.Length()) : nullptr);
    return *this;
}

CComBSTR::CComBSTR(CComBSTR&& other) noexcept
    : m_str(other.Detach())
{
}

CComBSTR& CComBSTR::operator=(CComBSTR&& other) noexcept
{
    if (this != std::addressof(other))
        Attach(other.Detach());
    return *this;
}

CComBSTR::~CComBSTR()
{
    SysFreeString(m_str);
}

void CComBSTR::Attach(BSTR text)
{
    // Attaching the pointer already held must not free it.
    if (m_str != text)
        SysFreeString(m_str);
    m_str = text;
}

BSTR CComBSTR::Detach()
{
    BSTR text = m_str;
    m_str = nullptr;
    return text;
}

BSTR* CComBSTR::operator&()
{
    // Any string already held is lost, so a filled CComBSTR must not have its address taken to
    // read it.
    Attach(nullptr);
    return &m_str;
}
