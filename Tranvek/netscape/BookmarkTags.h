// The pieces of the tag stream a bookmark file is read as: what kind of byte
// the reader stops at, names compared without regard to ASCII case, which
// '<' starts markup and which tag it is, and one tag read through its
// attributes. Shared by the judgement of the file's encoding (which reads
// its head) and the walk over its text (BookmarkTagReader); what a tag
// means for the bookmarks is left to those. Everything here is on the
// reader's path for every tag, so it stays inline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bookmark_reading {

// What the tag reader stops at, one bit for each kind of byte: a table
// look-up a byte instead of a comparison for each byte it stops at.
enum ByteClass : std::uint8_t
{
    kBlank = 1,
    kTagEnd = 2, // '>'
    kTagStart = 4, // '<'
    kSlash = 8,
    kEquals = 16,
    kBreakOrTab = 32, // CR, LF and tab
    kLineBreak = 64, // CR and LF
};

struct ByteClasses
{
    constexpr ByteClasses()
    {
        // The C locale's white space, vertical tab included, as the reader
        // has always split a bookmark file's tags on it.
        for (char c : {' ', '\t', '\r', '\n', '\f', '\v'})
            of[static_cast<unsigned char>(c)] |= kBlank;
        of[static_cast<unsigned char>('>')] |= kTagEnd;
        of[static_cast<unsigned char>('<')] |= kTagStart;
        of[static_cast<unsigned char>('/')] |= kSlash;
        of[static_cast<unsigned char>('=')] |= kEquals;
        for (char c : {'\r', '\n', '\t'})
            of[static_cast<unsigned char>(c)] |= kBreakOrTab;
        for (char c : {'\r', '\n'})
            of[static_cast<unsigned char>(c)] |= kLineBreak;
    }
    std::uint8_t of[256] {};
};

inline constexpr ByteClasses kByteClasses;

inline bool IsOf(char c, std::uint8_t classes)
{
    return (kByteClasses.of[static_cast<unsigned char>(c)] & classes) != 0;
}

inline bool IsBlank(char c)
{
    return IsOf(c, kBlank);
}

inline bool IsSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

inline char UpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool EqualsNoCase(std::string_view text, std::string_view upper)
{
    if (text.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (UpperAscii(text[i]) != upper[i])
            return false;
    }
    return true;
}

inline bool StartsWithNoCase(std::string_view text, std::string_view upper)
{
    return text.size() >= upper.size() && EqualsNoCase(text.substr(0, upper.size()), upper);
}

// The first place of `upper` in the text without regard to ASCII case; the
// pattern starts with a letter or '='. Only for short texts (a tag's value).
inline std::size_t FindNoCase(std::string_view text, std::string_view upper)
{
    for (std::size_t pos = 0; pos + upper.size() <= text.size(); ++pos) {
        if (EqualsNoCase(text.substr(pos, upper.size()), upper))
            return pos;
    }
    return std::string_view::npos;
}

// A '<' that starts markup: a tag, a closing tag, a comment or a
// declaration. Any other '<' ("< 5", "<注意>") is text, as a browser reads it.
inline bool IsTagStart(std::string_view text, std::size_t pos)
{
    if (pos + 1 >= text.size())
        return false;
    const char next = text[pos + 1];
    return (next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z') || next == '/'
        || next == '!' || next == '?';
}

// The tags the reader acts on.
enum class TagKind
{
    Other,
    Comment,
    Declaration, // "<!DOCTYPE ...>" and the like
    H1,
    DT,
    H3,
    A,
    HR,
    DL,
    CloseDL,
    DD,
    CloseDD,
    BR
};

// The kind of the tag whose '<' is at `pos`; only its first bytes are
// looked at, so a long name costs nothing.
inline TagKind KindAt(std::string_view text, std::size_t pos)
{
    const std::string_view rest = text.substr(pos + 1, 8);
    if (rest.substr(0, 3) == "!--")
        return TagKind::Comment;
    if (!rest.empty() && (rest[0] == '!' || rest[0] == '?'))
        return TagKind::Declaration;
    std::size_t length = 0;
    while (length < rest.size() && !IsBlank(rest[length]) && rest[length] != '>'
        && rest[length] != '<' && !(rest[length] == '/' && length > 0))
        ++length;
    if (length == 0 || length == rest.size())
        return TagKind::Other;
    // A, H1, H3, HR, DT, DL, DD, BR, /DL and /DD, by their letters.
    const char first = UpperAscii(rest[0]);
    if (length == 1)
        return first == 'A' ? TagKind::A : TagKind::Other;
    const char second = UpperAscii(rest[1]);
    if (length == 2) {
        switch (first) {
        case 'H':
            return second == '1' ? TagKind::H1
                : second == '3'  ? TagKind::H3
                : second == 'R'  ? TagKind::HR
                                 : TagKind::Other;
        case 'D':
            return second == 'T' ? TagKind::DT
                : second == 'L'  ? TagKind::DL
                : second == 'D'  ? TagKind::DD
                                 : TagKind::Other;
        case 'B':
            return second == 'R' ? TagKind::BR : TagKind::Other;
        default:
            return TagKind::Other;
        }
    }
    if (length == 3 && first == '/' && second == 'D') {
        const char third = UpperAscii(rest[2]);
        return third == 'L' ? TagKind::CloseDL : third == 'D' ? TagKind::CloseDD : TagKind::Other;
    }
    return TagKind::Other;
}

// Tags that end a title: the next item or a change of list.
inline bool EndsTitle(TagKind kind)
{
    switch (kind) {
    case TagKind::H1:
    case TagKind::DT:
    case TagKind::H3:
    case TagKind::A:
    case TagKind::HR:
    case TagKind::DL:
    case TagKind::CloseDL:
    case TagKind::DD:
        return true;
    default:
        return false;
    }
}

// Tags that end a description; any other markup in it (a link, a "<b>", a
// line that starts with "<") is its text.
inline bool EndsDescription(TagKind kind)
{
    return kind != TagKind::A && (EndsTitle(kind) || kind == TagKind::CloseDD);
}

inline std::string_view TrimSpacesAndTabsView(std::string_view text)
{
    while (!text.empty() && IsSpaceOrTab(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpaceOrTab(text.back()))
        text.remove_suffix(1);
    return text;
}

inline std::string_view TrimTrailingBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The tag that starts at `pos` (a '<'): its name (a closing tag's with its
// '/'), then each attribute as (name, value; empty for an attribute without
// one). Values may be quoted with '"' or '\'', or not at all. A quoted value
// may run over a line break, but not past the start of a later line's tag:
// then the quote never closed, and the value ends with its line. Returns
// the position after the tag's '>'; for a tag that never closes, that of
// the next tag's '<' or the text's end. Every step consumes input.
template <typename Find, typename OnAttribute>
std::size_t ReadTag(std::string_view text, std::size_t pos, Find find, std::string_view& name,
    OnAttribute onAttribute)
{
    const std::size_t n = text.size();
    std::size_t p = pos + 1;
    const std::size_t nameStart = p;
    if (p < n && text[p] == '/')
        ++p;
    while (p < n && !IsOf(text[p], kBlank | kTagEnd | kTagStart | kSlash))
        ++p;
    name = text.substr(nameStart, p - nameStart);
    for (;;) {
        while (p < n && IsBlank(text[p]))
            ++p;
        if (p >= n)
            return n;
        if (text[p] == '>')
            return p + 1;
        if (text[p] == '<')
            return p;
        if (text[p] == '/') {
            ++p;
            continue;
        }
        const std::size_t attributeStart = p;
        while (p < n && !IsOf(text[p], kBlank | kEquals | kTagEnd | kTagStart))
            ++p;
        const std::string_view attribute = text.substr(attributeStart, p - attributeStart);
        std::size_t afterName = p;
        while (afterName < n && IsBlank(text[afterName]))
            ++afterName;
        std::string_view value;
        if (afterName < n && text[afterName] == '=') {
            p = afterName + 1;
            while (p < n && IsBlank(text[p]))
                ++p;
            if (p < n && (text[p] == '"' || text[p] == '\'')) {
                const char quote = text[p];
                const std::size_t valueStart = p + 1;
                const std::size_t close = find(quote, valueStart);
                const std::size_t lineEnd = find('\n', valueStart);
                const bool closed = close != std::string_view::npos
                    && (lineEnd > close || find('<', lineEnd) > close);
                const std::size_t valueEnd = closed ? close : std::min(lineEnd, n);
                value = text.substr(valueStart, valueEnd - valueStart);
                p = closed ? close + 1 : valueEnd;
            } else {
                const std::size_t valueStart = p;
                while (p < n && !IsOf(text[p], kBlank | kTagEnd | kTagStart))
                    ++p;
                value = text.substr(valueStart, p - valueStart);
            }
        }
        onAttribute(attribute, value);
    }
}

} // namespace bookmark_reading
