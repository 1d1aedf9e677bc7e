/*
 * Converts GUIDs between the struct and the braced registry text, and builds the wide-text Windows
 * calls on top of that. GuidFromString moves one cursor through the text with Expect and ReadHex,
 * which advance it only on a match. It fills a local GUID that reaches `guid` only once the whole
 * text has matched, so a failed read leaves `guid` as it was. The wide-text calls narrow the text
 * to ASCII and reuse that parser, or widen GuidToString's text one character at a time.
 */
#include "platform/com/Guid.h"

#include "platform/text/Ascii.h"

#include <cstdio>
#include <string>

namespace {

// Reads `count` hexadecimal digits at `text`; false at any other character.
bool ReadHex(const char*& text, int count, std::uint64_t& value)
{
    value = 0;
    for (int i = 0; i < count; ++i) {
        int digit = HexValue(text[i]);
        if (digit < 0)
            return false;
        // Each digit shifts the earlier ones up four bits: "1A" gives 0x1, then 0x1A.
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    text += count;
    return true;
}

bool Expect(const char*& text, char c)
{
    if (*text != c)
        return false;
    ++text;
    return true;
}

// The wide text as ASCII; false for any other character or a text too long
// to be a GUID.
bool NarrowAscii(LPCOLESTR text, std::string& out)
{
    for (; *text; ++text) {
        // The length test comes before each push, so at most 39 characters are copied; the
        // registry form has 38, and any longer text then fails the end check in GuidFromString.
        if (*text > 0x7F || out.size() > 38)
            return false;
        out.push_back(static_cast<char>(*text));
    }
    return true;
}

} // namespace

CString GuidToString(REFGUID guid)
{
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
        static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
        guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return CString(text);
}

bool GuidFromString(const char* text, GUID& guid)
{
    if (!text)
        return false;
    GUID read {};
    std::uint64_t value = 0;
    if (!Expect(text, '{') || !ReadHex(text, 8, value))
        return false;
    read.Data1 = static_cast<std::uint32_t>(value);
    if (!Expect(text, '-') || !ReadHex(text, 4, value))
        return false;
    read.Data2 = static_cast<std::uint16_t>(value);
    if (!Expect(text, '-') || !ReadHex(text, 4, value))
        return false;
    read.Data3 = static_cast<std::uint16_t>(value);
    if (!Expect(text, '-'))
        return false;
    for (int i = 0; i < 8; ++i) {
        // The fourth group holds the first two bytes of Data4; the last group holds the other six.
        if (i == 2 && !Expect(text, '-'))
            return false;
        if (!ReadHex(text, 2, value))
            return false;
        read.Data4[i] = static_cast<std::uint8_t>(value);
    }
    if (!Expect(text, '}') || *text != '\0')
        return false;
    guid = read;
    return true;
}

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size)
{
    CString text = GuidToString(guid);
    // `size` counts the terminating zero, so the 38 characters need at least 39.
    if (!buffer || size < text.GetLength() + 1)
        return 0;
    for (int i = 0; i < text.GetLength(); ++i)
        buffer[i] = static_cast<OLECHAR>(text[i]);
    buffer[text.GetLength()] = 0;
    return text.GetLength() + 1;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid)
{
    if (!clsid)
        return E_INVALIDARG;
    std::string narrow;
    if (!text || !NarrowAscii(text, narrow) || !GuidFromString(narrow.c_str(), *clsid))
        return CO_E_CLASSSTRING;
    return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid)
{
    if (!iid)
        return E_INVALIDARG;
    std::string narrow;
    if (!text || !NarrowAscii(text, narrow) || !GuidFromString(narrow.c_str(), *iid))
        return E_INVALIDARG;
    return S_OK;
}
