// The HTML entities of a version 6/7 file's texts, named and numeric,
// decoded in one pass into code page 932. Which texts hold entities, and
// where they start and end, is the tag reader's to say.
#include "Tranvek/netscape/BookmarkEntities.h"

#include "Tranvek/netscape/BookmarkParser.h"
#include "foundation/TextEncoding.h"

#include <cstdint>
#include <vector>

namespace bookmark_reading {

namespace {

// Bytes below 0x80 go out as they are. Any other code point goes through UTF-16 to WideToShiftJIS,
// and `*changed` is set only when that conversion reports changed positions. It is never cleared
// here, so one lost character anywhere in a text keeps the flag set.
void AppendCodePoint(std::string& out, std::uint32_t codePoint, bool* changed)
{
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
        return;
    }
    std::u16string wide;
    if (codePoint >= 0x10000) {
        // A code point above 0xFFFF becomes a surrogate pair. For 0x1F600, high is 0xF600, which
        // gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        const std::uint32_t high = codePoint - 0x10000;
        wide = {static_cast<char16_t>(0xD800 + (high >> 10)),
            static_cast<char16_t>(0xDC00 + (high & 0x3FF))};
    } else {
        wide = std::u16string(1, static_cast<char16_t>(codePoint));
    }
    std::vector<std::size_t> changedAt;
    out += WideToShiftJIS(wide, &changedAt);
    if (changed && !changedAt.empty())
        *changed = true;
}

// The length of the numeric reference at `pos` ("&#...;") and its code
// point; 0 when there is none there.
std::size_t ReadNumericReference(std::string_view text, std::size_t pos, std::uint32_t& codePoint)
{
    // The caller has already matched "&#" at `pos`, so digits (or an 'x') start two bytes on.
    std::size_t p = pos + 2;
    const bool hex = p < text.size() && (text[p] == 'x' || text[p] == 'X');
    if (hex)
        ++p;
    const std::size_t digitsStart = p;
    std::uint32_t value = 0;
    // At most eight digits are read, so the value cannot overflow 32 bits. A ninth digit stops the
    // loop on a digit rather than ';', and the reference is then left as written. For "&#x41;",
    // the digits are "41", the value is 0x41 and the length is 6.
    while (p < text.size() && p - digitsStart < 8) {
        const char c = text[p];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        ++p;
    }
    // A reference with no digits, one cut off at the text's end, or one with no ';' after its
    // digits is not a reference.
    if (p == digitsStart || p >= text.size() || text[p] != ';')
        return 0;
    codePoint = value;
    return p + 1 - pos;
}

} // namespace

// This is a single left-to-right pass, and `pos` always jumps past a decoded entity. A '&'
// produced by decoding is therefore never read again, so "&amp;lt;" gives "&lt;".
void AppendDecodedHtml(std::string& out, std::string_view text, bool* changed)
{
    struct NamedEntity
    {
        std::string_view name;
        char character;
    };
    static constexpr NamedEntity kNamed[]
        = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    out.reserve(out.size() + text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, amp - pos));
        pos = amp;
        std::size_t length = 0;
        // Names are matched case-sensitively, so "&LT;" is copied as written.
        for (const NamedEntity& entity : kNamed) {
            if (text.substr(pos, entity.name.size()) == entity.name) {
                out.push_back(entity.character);
                length = entity.name.size();
                break;
            }
        }
        std::uint32_t codePoint = 0;
        if (length == 0 && text.substr(pos, 2) == "&#") {
            const std::size_t referenceLength = ReadNumericReference(text, pos, codePoint);
            // References to C0 controls, DEL, C1 controls, surrogates or values past U+10FFFF are
            // not decoded and are copied literally, like a malformed one.
            const bool printable = codePoint >= 0x20 && codePoint != 0x7F
                && !(codePoint >= 0x80 && codePoint < 0xA0)
                && !(codePoint >= 0xD800 && codePoint <= 0xDFFF) && codePoint <= 0x10FFFF;
            if (referenceLength > 0 && printable) {
                AppendCodePoint(out, codePoint, changed);
                length = referenceLength;
            }
        }
        // A '&' that starts no entity is copied alone, and the scan resumes on the next byte, so
        // "&&amp;" gives "&&".
        if (length == 0) {
            out.push_back('&');
            length = 1;
        }
        pos += length;
    }
}

} // namespace bookmark_reading

std::string DecodeHtmlEntities(std::string_view text, bool* changed)
{
    std::string out;
    bookmark_reading::AppendDecodedHtml(out, text, changed);
    return out;
}
