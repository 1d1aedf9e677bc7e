/*
 * Works out a document's encoding from its first bytes. Scan first checks for a UTF-16 XML
 * declaration, then walks the bytes with the shared cursor m_position. It skips comments, tags and
 * other markup and hands each meta element to Meta, and a usable charset from Meta ends the walk.
 * Attribute reads one attribute at the cursor for both Meta and ordinary tags. Every byte read
 * goes through At, which throws OutOfBytes past the end; Run catches that and falls back to
 * XmlEncoding, so the result is a meta encoding, an XML declaration's encoding, or an empty
 * string.
 */
#include "reference/HtmlPrescan.h"

#include "reference/WebDecoders.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace reference {

namespace {

// Running out of bytes ends the prescan wherever it is.
struct OutOfBytes
{
};

// Tab, LF, FF, CR and space; 0x0B does not count.
bool IsWhitespace(int b)
{
    return b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20;
}

// Lowers ASCII letters only and leaves bytes 0x80 and above unchanged.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
}

class Prescan
{
public:
    // m_bytes is a view, so the bytes must outlive the Prescan.
    explicit Prescan(std::string_view bytes)
        : m_bytes(bytes)
    {
    }

    std::string Run()
    {
        try {
            return Scan();
        } catch (const OutOfBytes&) {
            return XmlEncoding();
        }
    }

private:
    // Each cursor read comes through here, so stepping past the last byte ends the scan from any
    // depth.
    int At(std::size_t position) const
    {
        if (position >= m_bytes.size())
            throw OutOfBytes();
        return static_cast<unsigned char>(m_bytes[position]);
    }

    // With anyCase only the input is lowered, so the prefix must be lowercase. The min keeps the
    // length test from wrapping when the position is past the end.
    bool StartsWith(std::size_t position, std::string_view prefix, bool anyCase) const
    {
        if (m_bytes.size() - std::min(position, m_bytes.size()) < prefix.size())
            return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            const char c = m_bytes[position + i];
            if ((anyCase ? Lower(c) : c) != prefix[i])
                return false;
        }
        return true;
    }

    std::string Scan()
    {
        // The explicit length 6 keeps the embedded NUL bytes in the patterns.
        if (StartsWith(0, std::string_view("<\0?\0x\0", 6), false))
            return "UTF-16LE";
        if (StartsWith(0, std::string_view("\0<\0?\0x", 6), false))
            return "UTF-16BE";
        for (m_position = 0;; ++m_position) {
            // Called only for its throw, which ends the walk at the end of the bytes.
            At(m_position);
            if (StartsWith(m_position, "<!--", false)) {
                // The first ">" after two dashes, which may be those of "<!--".
                std::size_t at = m_position + 2;
                while (!(At(at) == '>' && m_bytes[at - 1] == '-' && m_bytes[at - 2] == '-'))
                    ++at;
                m_position = at;
            } else if (StartsWith(m_position, "<meta", true) && m_position + 5 < m_bytes.size()
                && (IsWhitespace(At(m_position + 5)) || At(m_position + 5) == '/')) {
                m_position += 5;
                if (std::optional<std::string> charset = Meta())
                    return *charset;
            } else if (At(m_position) == '<' && m_position + 1 < m_bytes.size()
                && (IsLetter(At(m_position + 1))
                    || (At(m_position + 1) == '/' && IsLetter(At(m_position + 2))))) {
                // Skips the tag name, then reads and discards the attributes so that a ">" inside
                // a quoted value does not end the tag. The cursor stops on the ">", which the loop
                // steps past.
                while (!IsWhitespace(At(m_position)) && At(m_position) != '>')
                    ++m_position;
                std::string name;
                std::string value;
                while (Attribute(name, value)) { }
            } else if (StartsWith(m_position, "<!", false) || StartsWith(m_position, "</", false)
                || StartsWith(m_position, "<?", false)) {
                // Other markup such as "<!", "<?", or "</" not followed by a letter is skipped to
                // the next ">" without regard to quotes.
                std::size_t at = m_position + 2;
                while (At(at) != '>')
                    ++at;
                m_position = at;
            }
        }
    }

    static bool IsLetter(int b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

    // The steps after "<meta": the encoding when one is returned; the
    // position ends on the element's ">".
    std::optional<std::string> Meta()
    {
        std::vector<std::string> names;
        bool gotPragma = false;
        std::optional<bool> needPragma;
        std::optional<std::string> charset;
        std::string name;
        std::string value;
        while (Attribute(name, value)) {
            // Only the first of repeated attribute names counts.
            if (std::find(names.begin(), names.end(), name) != names.end())
                continue;
            names.push_back(name);
            if (name == "http-equiv") {
                if (value == "content-type")
                    gotPragma = true;
            } else if (name == "content") {
                const std::optional<std::string> found = EncodingInContent(value);
                // content is used only while no charset has been found, and an empty result from
                // EncodingOfLabel is ignored.
                if (found && !found->empty() && !charset) {
                    charset = *found;
                    needPragma = true;
                }
            } else if (name == "charset") {
                // A charset attribute replaces any earlier result and needs no http-equiv.
                charset = EncodingOfLabel(value);
                needPragma = false;
            }
        }
        // No encoding results when neither attribute gave one, when content gave one without
        // http-equiv content-type, or when the encoding is empty.
        if (!needPragma || (*needPragma && !gotPragma) || !charset || charset->empty())
            return std::nullopt;
        if (*charset == "UTF-16BE" || *charset == "UTF-16LE")
            return std::string("UTF-8");
        if (*charset == "x-user-defined")
            return std::string("windows-1252");
        return charset;
    }

    // "Get an attribute": false when there is none (the position on ">").
    bool Attribute(std::string& name, std::string& value)
    {
        // Whitespace and slashes before a name are skipped; a ">" here means there are no more
        // attributes.
        while (IsWhitespace(At(m_position)) || At(m_position) == '/')
            ++m_position;
        if (At(m_position) == '>')
            return false;
        name.clear();
        value.clear();
        for (;; ++m_position) {
            const int b = At(m_position);
            // "=" ends only a non-empty name; as the first byte it becomes part of the name.
            if (b == '=' && !name.empty()) {
                ++m_position;
                break;
            }
            if (IsWhitespace(b)) {
                while (IsWhitespace(At(m_position)))
                    ++m_position;
                // When whitespace after the name is not followed by "=", the attribute has an
                // empty value and the cursor stays on the next byte for the next call.
                if (At(m_position) != '=')
                    return true;
                ++m_position;
                break;
            }
            if (b == '/' || b == '>')
                return true;
            name += Lower(static_cast<char>(b));
        }
        while (IsWhitespace(At(m_position)))
            ++m_position;
        const int first = At(m_position);
        // A quoted value runs to the same quote, lowercased, with the cursor left after it:
        // charset = "UTF-8" gives name charset and value utf-8.
        if (first == '"' || first == '\'') {
            for (++m_position; At(m_position) != first; ++m_position)
                value += Lower(static_cast<char>(At(m_position)));
            ++m_position;
            return true;
        }
        // A ">" right after "=" gives an empty value and leaves the cursor on the ">".
        if (first == '>')
            return true;
        value += Lower(static_cast<char>(first));
        // An unquoted value ends at whitespace or ">", with the cursor left on that byte.
        for (++m_position;; ++m_position) {
            const int b = At(m_position);
            if (IsWhitespace(b) || b == '>')
                return true;
            value += Lower(static_cast<char>(b));
        }
    }

    // "Extracting a character encoding from a meta element": the encoding,
    // empty for a name no encoding has, nothing when there is no name.
    static std::optional<std::string> EncodingInContent(std::string_view s)
    {
        std::size_t position = 0;
        for (;;) {
            std::size_t found = std::string_view::npos;
            for (std::size_t i = position; i + 7 <= s.size(); ++i) {
                std::string word(s.substr(i, 7));
                std::transform(word.begin(), word.end(), word.begin(), Lower);
                if (word == "charset") {
                    found = i;
                    break;
                }
            }
            if (found == std::string_view::npos)
                return std::nullopt;
            position = found + 7;
            while (position < s.size() && IsWhitespace(static_cast<unsigned char>(s[position])))
                ++position;
            // A "charset" not followed by "=" restarts the search after it, so "charsetx;
            // charset=utf-8" finds the second one.
            if (position < s.size() && s[position] == '=')
                break;
        }
        ++position;
        while (position < s.size() && IsWhitespace(static_cast<unsigned char>(s[position])))
            ++position;
        if (position >= s.size())
            return std::nullopt;
        const char c = s[position];
        // A quoted label needs its closing quote. An unquoted one runs to whitespace or ";", so
        // "text/html; charset=utf-8" gives utf-8.
        if (c == '"' || c == '\'') {
            const std::size_t close = s.find(c, position + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            return EncodingOfLabel(s.substr(position + 1, close - position - 1));
        }
        std::size_t end = position;
        while (end < s.size() && !IsWhitespace(static_cast<unsigned char>(s[end])) && s[end] != ';')
            ++end;
        return EncodingOfLabel(s.substr(position, end - position));
    }

    // "Get an XML encoding".
    std::string XmlEncoding() const
    {
        // Matched case-sensitively at byte 0 only.
        if (!StartsWith(0, "<?xml", false))
            return std::string();
        const std::size_t end = m_bytes.find('>');
        if (end == std::string_view::npos)
            return std::string();
        // The first "encoding" anywhere must come before the first ">".
        std::size_t at = m_bytes.find("encoding");
        if (at == std::string_view::npos || at >= end)
            return std::string();
        at += 8;
        // Bytes up to 0x20 are skipped on both sides of "=".
        while (at < m_bytes.size() && static_cast<unsigned char>(m_bytes[at]) <= 0x20)
            ++at;
        if (at >= m_bytes.size() || m_bytes[at] != '=')
            return std::string();
        ++at;
        while (at < m_bytes.size() && static_cast<unsigned char>(m_bytes[at]) <= 0x20)
            ++at;
        if (at >= m_bytes.size() || (m_bytes[at] != '"' && m_bytes[at] != '\''))
            return std::string();
        const std::size_t close = m_bytes.find(m_bytes[at], at + 1);
        if (close == std::string_view::npos)
            return std::string();
        const std::string_view potential = m_bytes.substr(at + 1, close - at - 1);
        // A quoted value holding any byte up to 0x20 gives no encoding.
        if (std::any_of(potential.begin(), potential.end(),
                [](char c) { return static_cast<unsigned char>(c) <= 0x20; }))
            return std::string();
        const std::string encoding = EncodingOfLabel(potential);
        return encoding == "UTF-16BE" || encoding == "UTF-16LE" ? "UTF-8" : encoding;
    }

    std::string_view m_bytes;
    std::size_t m_position = 0;
};

} // namespace

// Only the first window bytes are scanned, and substr clamps a window larger than the input, so
// reaching the window's end counts as running out of bytes.
std::string PrescanEncoding(std::string_view bytes, std::size_t window)
{
    return Prescan(bytes.substr(0, window)).Run();
}

} // namespace reference
