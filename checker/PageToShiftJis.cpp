#include "checker/PageToShiftJis.h"

#include "checker/BoundedRegexSearch.h"
#include "foundation/JapaneseCodes.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

namespace {

// Who reads a stretch of a page: the markup's own reader, which knows
// character references, or the script or style sheet engine that reads the
// content of a script or style element (and the whole of a style sheet),
// which knows only its own escapes.
enum class TextReader
{
    Markup,
    Script,
    Style,
};

// Where a character of the page stands: who reads it, and whether the
// character before it is a backslash that escapes it in a script or style
// sheet.
struct TextPlace
{
    TextReader reader = TextReader::Markup;
    bool escaped = false;
};

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

bool IsLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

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

// Follows a page through the markup a character at a time, as a browser's
// tokenizer does as far as the readers go: the content of a script or style
// element is the engines', up to that element's end tag; a "<script>" or
// "<style>" written in a comment, a declaration, an attribute's value or
// the text of a title or text area (which holds text alone, up to its end
// tag) starts no such element.
class CMarkupScanner
{
public:
    explicit CMarkupScanner(bool styleSheet)
        : m_state(styleSheet ? State::StyleSheet : State::Text)
    {
    }

    // Where the character stands; then moves past it.
    TextPlace Take(char16_t c)
    {
        TextPlace place;
        if (m_state == State::StyleSheet || m_state == State::RawText) {
            place.reader = m_state == State::StyleSheet ? TextReader::Style : m_raw;
            place.escaped = place.reader != TextReader::Markup && m_backslashes % 2 == 1;
            m_backslashes = c == u'\\' ? m_backslashes + 1 : 0;
        }
        Move(c);
        return place;
    }

private:
    enum class State
    {
        Text,
        TagOpen, // after "<"
        EndTagOpen, // after "</"
        TagName,
        InTag, // among the attributes
        BeforeValue, // after "="
        QuotedValue,
        UnquotedValue,
        Declaration, // after "<!"
        CommentOpen, // after "<!-"
        Comment,
        Bogus, // a declaration or processing instruction, up to ">"
        RawText, // the content of a script, style, title or text area
        StyleSheet,
    };

    static constexpr std::size_t kLongestName = 8; // "textarea"

    void Move(char16_t c)
    {
        switch (m_state) {
        case State::Text:
            if (c == u'<')
                m_state = State::TagOpen;
            break;
        case State::TagOpen:
            if (IsLetter(c))
                StartName(c, false);
            else if (c == u'/')
                m_state = State::EndTagOpen;
            else if (c == u'!')
                m_state = State::Declaration;
            else if (c == u'?')
                m_state = State::Bogus;
            else if (c != u'<')
                m_state = State::Text;
            break;
        case State::EndTagOpen:
            if (IsLetter(c))
                StartName(c, true);
            else
                m_state = c == u'>' ? State::Text : State::Bogus;
            break;
        case State::TagName:
            if (IsBlank(c) || c == u'/')
                m_state = State::InTag;
            else if (c == u'>')
                EndTag();
            else if (m_nameLength < kLongestName + 1)
                m_name[m_nameLength++] = static_cast<char>(Lower(c) < 0x80 ? Lower(c) : '?');
            break;
        case State::InTag:
            if (c == u'>')
                EndTag();
            else if (c == u'=')
                m_state = State::BeforeValue;
            break;
        case State::BeforeValue:
            if (c == u'"' || c == u'\'') {
                m_quote = c;
                m_state = State::QuotedValue;
            } else if (c == u'>') {
                EndTag();
            } else if (!IsBlank(c)) {
                m_state = State::UnquotedValue;
            }
            break;
        case State::QuotedValue:
            if (c == m_quote)
                m_state = State::InTag;
            break;
        case State::UnquotedValue:
            if (IsBlank(c))
                m_state = State::InTag;
            else if (c == u'>')
                EndTag();
            break;
        case State::Declaration:
            m_state = c == u'-' ? State::CommentOpen : c == u'>' ? State::Text : State::Bogus;
            break;
        case State::CommentOpen:
            // The dashes of "<!--" count towards its end: "<!-->" is a
            // whole comment.
            m_dashes = 2;
            m_state = c == u'-' ? State::Comment : State::Bogus;
            break;
        case State::Comment:
            if (c == u'>' && m_dashes >= 2)
                m_state = State::Text;
            m_dashes = c == u'-' ? m_dashes + 1 : 0;
            break;
        case State::Bogus:
            if (c == u'>')
                m_state = State::Text;
            break;
        case State::RawText:
            MoveInRawText(c);
            break;
        case State::StyleSheet:
            break;
        }
    }

    // Looks for the end tag of the element, "</script", "</style",
    // "</title" or "</textarea" in any case followed by a blank, "/" or ">".
    void MoveInRawText(char16_t c)
    {
        const std::size_t nameLength = std::strlen(m_rawName);
        if (m_endMatched == 2 + nameLength) {
            if (IsBlank(c) || c == u'/' || c == u'>') {
                m_endTag = true;
                m_state = State::InTag;
                m_backslashes = 0;
                Move(c);
                return;
            }
        } else {
            const char16_t expected = m_endMatched == 0 ? u'<'
                : m_endMatched == 1                     ? u'/'
                                                        : char16_t(m_rawName[m_endMatched - 2]);
            if (Lower(c) == expected) {
                ++m_endMatched;
                return;
            }
        }
        m_endMatched = c == u'<' ? 1 : 0;
    }

    void StartName(char16_t first, bool endTag)
    {
        m_endTag = endTag;
        m_nameLength = 0;
        m_name[m_nameLength++] = static_cast<char>(Lower(first));
        m_state = State::TagName;
    }

    bool NameIs(const char* name) const
    {
        return m_nameLength == std::strlen(name) && std::memcmp(m_name, name, m_nameLength) == 0;
    }

    void EndTag()
    {
        m_state = State::Text;
        if (m_endTag)
            return;
        static const struct
        {
            const char* name;
            TextReader reader;
        } rawElements[] = {
            {"script", TextReader::Script},
            {"style", TextReader::Style},
            // Text with character references, but no elements.
            {"title", TextReader::Markup},
            {"textarea", TextReader::Markup},
        };
        const auto raw = std::find_if(std::begin(rawElements), std::end(rawElements),
            [this](const auto& element) { return NameIs(element.name); });
        if (raw == std::end(rawElements))
            return;
        m_raw = raw->reader;
        m_rawName = raw->name;
        m_state = State::RawText;
        m_endMatched = 0;
        m_backslashes = 0;
    }

    State m_state;
    char m_name[kLongestName + 1] = {};
    std::size_t m_nameLength = 0;
    bool m_endTag = false;
    char16_t m_quote = 0;
    std::size_t m_dashes = 0;
    TextReader m_raw = TextReader::Script;
    const char* m_rawName = "script";
    std::size_t m_endMatched = 0;
    std::size_t m_backslashes = 0;
};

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
std::string CharacterReference(std::u16string_view units, TextReader reader)
{
    std::string text;
    if (reader == TextReader::Script) {
        // Escapes of UTF-16 units hold in strings, regular expressions and
        // names alike.
        for (char16_t unit : units) {
            text += "\\u";
            AppendHex(text, unit, 4);
        }
        return text;
    }
    const char32_t character = units.size() == 2
        ? 0x10000 + ((static_cast<char32_t>(units[0]) - 0xD800) << 10) + (units[1] - 0xDC00)
        : units[0];
    if (reader == TextReader::Style) {
        text += '\\';
        AppendHex(text, character, 1);
        text += ' ';
    } else {
        text += "&#x";
        AppendHex(text, character, 1);
        text += ';';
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
            if (!Append(CharacterReference(piece.substr(i, units), place.reader)))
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
    std::string out;
    if (!charset.IsReadAsUnicode()) {
        if (charset.kind == ENCODING_EUCJP)
            EucJPToShiftJIS(text.size(), text.data(), out);
        else if (charset.kind == ENCODING_JIS)
            JISToShiftJIS(text.size(), text.data(), out);
        if (out.empty())
            return PageConversion::Unchanged;
        if (out.size() > limit)
            return PageConversion::TooLarge;
        text.swap(out);
        return PageConversion::Converted;
    }
    CPageTextReader reader(text, charset);
    if (!reader.IsReadable())
        return PageConversion::Unchanged;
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
