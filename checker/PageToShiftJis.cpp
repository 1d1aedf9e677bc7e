#include "checker/PageToShiftJis.h"

#include "checker/BoundedRegexSearch.h"
#include "checker/MarkupScanner.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <string_view>

namespace {

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The marks that a letter before them may take into one character: the
// accents of Latin, Greek and Cyrillic letters and the voicing marks of
// kana.
bool IsCombiningMark(char16_t unit)
{
    return (unit >= 0x0300 && unit <= 0x036F) || unit == 0x3099 || unit == 0x309A;
}

// The units of the text's last character: both halves of a pair, and a
// combining mark with the character it follows.
std::size_t LastCharacterLength(std::u16string_view text)
{
    const auto characterBefore = [text](std::size_t end) -> std::size_t {
        if (end >= 2 && IsLowSurrogate(text[end - 1]) && IsHighSurrogate(text[end - 2]))
            return 2;
        return end >= 1 ? 1 : 0;
    };
    std::size_t length = characterBefore(text.size());
    if (length == 1 && IsCombiningMark(text.back()))
        length += characterBefore(text.size() - 1);
    return length;
}

void AppendHex(std::string& out, unsigned value, int minimumDigits)
{
    char digits[8];
    int count = 0;
    do {
        digits[count++] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0 || count < minimumDigits);
    while (count > 0)
        out += digits[--count];
}

// A character that Shift_JIS cannot hold, written so that the saved page
// still shows it: `units` are its UTF-16 code units.
std::string CharacterReference(std::u16string_view units, const TextPlace& place)
{
    std::string text;
    const char32_t character = units.size() == 2
        ? 0x10000 + ((static_cast<char32_t>(units[0]) - 0xD800) << 10) + (units[1] - 0xDC00)
        : units[0];
    switch (place.reader) {
    case TextReader::Script:
        // A name beyond the basic plane takes the escape of its whole
        // character, which no name may be split into; strings, regular
        // expressions (without their "u" flag) and data read as JSON know
        // only escapes of UTF-16 units.
        if (units.size() == 2 && place.scriptCode) {
            text += "\\u{";
            AppendHex(text, character, 1);
            text += '}';
            break;
        }
        for (char16_t unit : units) {
            text += "\\u";
            AppendHex(text, unit, 4);
        }
        break;
    case TextReader::Style:
        text += '\\';
        AppendHex(text, character, 1);
        text += ' ';
        break;
    case TextReader::Shown: {
        // Shown as it is written: nothing written there shows the character
        // itself, so what comes nearest does, its best fit or a "?".
        char bytes[4];
        const int length = WideCharToMultiByte(CP_SHIFTJIS, WC_COMPOSITECHECK | WC_DEFAULTCHAR,
            units.data(), static_cast<int>(units.size()), bytes, sizeof bytes, "?", nullptr);
        text.assign(bytes, static_cast<std::size_t>(std::max(length, 0)));
        break;
    }
    case TextReader::Markup:
        text += "&#x";
        AppendHex(text, character, 1);
        text += ';';
        break;
    }
    return text;
}

// Writes the converted page piece by piece into memory sized once.
class CShiftJisPageWriter
{
public:
    CShiftJisPageWriter(std::string& out, std::size_t limit, bool styleSheet)
        : m_out(out)
        , m_limit(limit)
        , m_scanner(styleSheet)
    {
    }

    // False once the converted page would pass the limit.
    bool Write(std::u16string_view piece)
    {
        // A mark that follows markup goes to the converter apart from it.
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = FindMarkAfterMarkup(piece, start + 1);
            if (!WriteRun(piece.substr(start, end - start)))
                return false;
            if (end >= piece.size())
                return true;
            start = end;
        }
    }

private:
    bool WriteRun(std::u16string_view piece)
    {
        // Most pieces hold nothing Shift_JIS lacks and go whole.
        BOOL lost = FALSE;
        m_encoded.resize(piece.size() * 2);
        const int length = piece.empty()
            ? 0
            : WideCharToMultiByte(CP_SHIFTJIS,
                WC_COMPOSITECHECK | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS, piece.data(),
                static_cast<int>(piece.size()), m_encoded.data(),
                static_cast<int>(m_encoded.size()), "?", &lost);
        if (!lost && (length > 0 || piece.empty())) {
            for (char16_t unit : piece)
                m_scanner.Take(unit);
            return Append(std::string_view(m_encoded.data(), static_cast<std::size_t>(length)));
        }
        for (std::size_t i = 0; i < piece.size();) {
            const char16_t unit = piece[i];
            const bool pair
                = IsHighSurrogate(unit) && i + 1 < piece.size() && IsLowSurrogate(piece[i + 1]);
            const TextPlace place = m_scanner.Take(unit);
            if (pair)
                m_scanner.Take(piece[i + 1]);
            unsigned char bytes[2];
            const int count = pair ? 0 : Cp932FromUnicode(unit, bytes);
            if (count > 0) {
                if (!Append(std::string_view(reinterpret_cast<char*>(bytes), count)))
                    return false;
                ++i;
                continue;
            }
            const std::size_t units = pair ? 2 : 1;
            // "\é" in a script or style sheet means "é": the escape takes the
            // backslash's place, or the backslash would escape the escape.
            if (place.escaped && !m_out.empty() && m_out.back() == '\\')
                m_out.pop_back();
            if (!Append(CharacterReference(piece.substr(i, units), place)))
                return false;
            i += units;
        }
        return true;
    }

private:
    bool Append(std::string_view bytes)
    {
        if (bytes.size() > m_limit - std::min(m_limit, m_out.size()))
            return false;
        m_out.append(bytes);
        return true;
    }

    std::string& m_out;
    std::size_t m_limit;
    CMarkupScanner m_scanner;
    std::string m_encoded;
};

// The most a byte of a page can become: a single byte of another set
// written as "&#xFFFF;".
constexpr std::size_t kMostBytesPerByte = 8;

} // namespace

PageConversion ConvertPageToShiftJis(
    std::string& text, const PageCharset& charset, bool styleSheet, std::size_t limit)
{
    if (!charset.IsReadAsUnicode())
        return PageConversion::Unchanged;
    CPageTextReader reader(text, charset);
    if (!reader.IsReadable())
        return PageConversion::Unchanged;
    std::string out;
    // Memory the converted page cannot outgrow, taken once: what is never
    // written to is never made resident.
    out.reserve(std::min(limit, text.size() * kMostBytesPerByte + kMostBytesPerByte));
    CShiftJisPageWriter writer(out, limit, styleSheet);
    // The last character of each piece waits for the next one: a letter
    // and the combining mark after it are converted together, and the two
    // halves of a character beyond the basic plane are one reference.
    std::u16string piece;
    std::u16string held;
    while (reader.Next(piece)) {
        if (CSearchStop::IsSet())
            return PageConversion::Stopped;
        if (!held.empty()) {
            piece.insert(0, held);
            held.clear();
        }
        const std::size_t kept = LastCharacterLength(piece);
        held.assign(piece, piece.size() - kept, kept);
        piece.resize(piece.size() - kept);
        if (!writer.Write(piece))
            return PageConversion::TooLarge;
    }
    if (!writer.Write(held))
        return PageConversion::TooLarge;
    text.swap(out);
    return PageConversion::Converted;
}
