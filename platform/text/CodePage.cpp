// The Windows conversion calls (MultiByteToWideChar, WideCharToMultiByte)
// and the whole-text conversions between code page 932, UTF-8 and UTF-16,
// made of the pieces beside this file: the code page's table
// (Cp932Table.cpp), UTF-8 (Utf8.cpp) and writing code page 932 with its
// flags (Cp932Encoder.cpp). File names are FileSystemNames.cpp's.
#include "platform/text/CodePage.h"

#include "platform/errors/WinError.h"
#include "platform/text/CharsetDecoder.h"
#include "platform/text/CodePageParts.h"
#include "platform/text/Mbcs.h"

#include <cstring>

using code_page::Cp932Encoding;
using code_page::DecodeCp932;
using code_page::DecodeCp932Into;
using code_page::DecodeUtf8;
using code_page::EncodeCp932;
using code_page::EncodeUtf8;

namespace {

// CP_ACP, CP_OEMCP, CP_THREAD_ACP and CP_SHIFTJIS all read as code page 932 and CP_UTF8 as UTF-8;
// any other code page gives 0, which both Windows calls reject with ERROR_INVALID_PARAMETER.
UINT NormaliseCodePage(UINT codePage)
{
    switch (codePage) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_THREAD_ACP:
    case CP_SHIFTJIS:
        return CP_SHIFTJIS;
    case CP_UTF8:
        return CP_UTF8;
    default:
        return 0;
    }
}

// The default character of a conversion to code page 932: its first
// character, or '?' when none is given.
std::string_view DefaultCharacter(const char* defaultChar)
{
    if (!defaultChar || !*defaultChar)
        return "?";
    // Only the first character is kept, at the length Cp932CharLength gives it, so a longer string
    // still yields one default character.
    return std::string_view(defaultChar, Cp932CharLength(defaultChar, std::strlen(defaultChar)));
}

// Follows the Windows convention: a targetLength of 0 asks for the size and writes nothing, and a
// buffer that is too small fails as a whole, so 3 units into a targetLength of 2 write nothing and
// return 0. `count` is in units and the copy is count * unit bytes.
int CopyOut(const void* data, std::size_t count, std::size_t unit, void* target, int targetLength)
{
    // The count is returned as an int, so a count above INT_MAX fails.
    if (count > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (targetLength == 0)
        return static_cast<int>(count);
    if (static_cast<std::size_t>(targetLength) < count) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (count > 0)
        std::memcpy(target, data, count * unit);
    return static_cast<int>(count);
}

} // namespace

// The whole source is decoded into a temporary first, so a size query costs a full conversion; the
// result counts UTF-16 units.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* source, int sourceLength,
    char16_t* target, int targetLength)
{
    UINT cp = NormaliseCodePage(codePage);
    // A sourceLength of 0 is an error rather than an empty result, and target may be null only
    // when a targetLength of 0 asks for the size.
    if (!source || sourceLength == 0 || sourceLength < -1 || targetLength < 0
        || (targetLength > 0 && !target) || cp == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (cp == CP_UTF8) {
        // UTF-8 takes no flag except MB_ERR_INVALID_CHARS; code page 932 takes any flags except
        // MB_PRECOMPOSED together with MB_COMPOSITE.
        if (flags & ~MB_ERR_INVALID_CHARS) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
    } else if ((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    std::size_t n
        = sourceLength == -1 ? std::strlen(source) + 1 : static_cast<std::size_t>(sourceLength);
    const auto* bytes = reinterpret_cast<const unsigned char*>(source);
    bool invalid = false;
    std::u16string wide
        = cp == CP_UTF8 ? DecodeUtf8(bytes, n, invalid) : DecodeCp932(bytes, n, invalid);
    // Without the flag, input with no Unicode form still converts to the decoder's replacements
    // and the call succeeds.
    if (invalid && (flags & MB_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return CopyOut(wide.data(), wide.size(), sizeof(char16_t), target, targetLength);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* source, int sourceLength,
    char* target, int targetLength, const char* defaultChar, BOOL* usedDefaultChar)
{
    UINT cp = NormaliseCodePage(codePage);
    if (!source || sourceLength == 0 || sourceLength < -1 || targetLength < 0
        || (targetLength > 0 && !target) || cp == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The loop counts up to the terminating zero, then one more, so the zero is converted too.
    std::size_t n = 0;
    if (sourceLength == -1) {
        while (source[n] != 0)
            ++n;
        ++n;
    } else {
        n = static_cast<std::size_t>(sourceLength);
    }
    std::string narrow;
    if (cp == CP_UTF8) {
        // Giving either pointer at all is an error for UTF-8, even though it has no default
        // character.
        if (defaultChar || usedDefaultChar) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (flags & ~WC_ERR_INVALID_CHARS) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        bool invalid = false;
        narrow = EncodeUtf8(source, n, invalid);
        if (invalid && (flags & WC_ERR_INVALID_CHARS)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    } else {
        // These three flags are refused unless WC_COMPOSITECHECK is also given.
        const DWORD composite = WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR;
        if ((flags & composite) && !(flags & WC_COMPOSITECHECK)) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        Cp932Encoding encoding;
        encoding.flags = flags;
        encoding.defaultChar = DefaultCharacter(defaultChar);
        narrow = EncodeCp932(source, n, encoding);
        if (usedDefaultChar)
            *usedDefaultChar = encoding.usedDefault ? TRUE : FALSE;
    }
    return CopyOut(narrow.data(), narrow.size(), 1, target, targetLength);
}

std::u16string Cp932ToUtf16(std::string_view text)
{
    // The invalid flag is dropped, so undefined bytes simply become replacements.
    bool invalid = false;
    return DecodeCp932(reinterpret_cast<const unsigned char*>(text.data()), text.size(), invalid);
}

std::size_t Cp932ToUtf16(std::string_view text, char16_t* out)
{
    // `out` must have room for text.size() units; the number written is returned.
    bool invalid = false;
    return DecodeCp932Into(
        reinterpret_cast<const unsigned char*>(text.data()), text.size(), out, invalid);
}

std::string Utf16ToCp932(std::u16string_view text)
{
    // Uses no flags and '?' as the default character.
    Cp932Encoding encoding;
    return EncodeCp932(text.data(), text.size(), encoding);
}

std::string Utf16ToCp932(std::u16string_view text, DWORD flags, const char* defaultChar,
    std::vector<std::size_t>* changedAt)
{
    Cp932Encoding encoding;
    encoding.flags = flags;
    encoding.defaultChar = DefaultCharacter(defaultChar);
    // When `changedAt` is null, no offsets are gathered.
    encoding.changedAt = changedAt;
    return EncodeCp932(text.data(), text.size(), encoding);
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    bool invalid = false;
    return DecodeUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size(), invalid);
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    bool invalid = false;
    return EncodeUtf8(text.data(), text.size(), invalid);
}

std::string Cp932ToUtf8(std::string_view text)
{
    // Both cross conversions build a UTF-16 copy of the whole text in between.
    return Utf16ToUtf8(Cp932ToUtf16(text));
}

std::string Utf8ToCp932(std::string_view text)
{
    return Utf16ToCp932(Utf8ToUtf16(text));
}

bool DecodeCharset(std::string_view charset, std::string_view bytes, std::u16string& out)
{
    // `out` is cleared first, so an unknown character set leaves it empty.
    out.clear();
    CCharsetDecoder decoder(charset);
    if (!decoder.IsOpen())
        return false;
    // Reserves one unit per byte as a first guess at the result's size.
    out.reserve(bytes.size());
    // Passing last as true makes a character cut short at the end come out as the decoder's
    // replacement instead of being held for another call.
    decoder.Decode(bytes, true, out);
    return true;
}
