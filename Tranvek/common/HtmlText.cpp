#include "Tranvek/common/HtmlText.h"

#include <string_view>

namespace {

bool IsAlphanumeric(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "&name;", "&#digits;" or "&#xhex;" at `pos`. References are short: a
// longer run is none, and looking further would make escaping a text of
// ampersands slow.
bool StartsReference(std::string_view text, std::size_t pos)
{
    constexpr std::size_t kLongest = 40;
    std::size_t p = pos + 1;
    if (p < text.size() && text[p] == '#') {
        ++p;
        if (p < text.size() && (text[p] == 'x' || text[p] == 'X'))
            ++p;
    }
    const std::size_t nameStart = p;
    while (p < text.size() && p - pos < kLongest && IsAlphanumeric(text[p]))
        ++p;
    return p > nameStart && p < text.size() && text[p] == ';';
}

// In element text an HTML reader also takes a name it knows without its
// ';' ("&copy 2020", "&amp") for a reference: there an '&' before a letter
// or '#' is escaped whatever follows. In an attribute value such a name
// before '=' or a letter or digit is no reference, which is what a query
// holds ("&copy=1").
bool BeginsName(const std::string& text, std::size_t pos)
{
    const char next = pos + 1 < text.size() ? text[pos + 1] : '\0';
    return next == '#' || (next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z');
}

std::string EscapeMarkup(const std::string& text, char markup, const char* entity, bool inText)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == markup)
            out += entity;
        else if (c == '&' && ((inText && BeginsName(text, i)) || StartsReference(text, i)))
            out += "&amp;";
        else
            out.push_back(c);
    }
    return out;
}

} // namespace

std::string EscapeHtml(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::string EscapeMarkupInText(const std::string& text)
{
    return EscapeMarkup(text, '<', "&lt;", true);
}

std::string EscapeMarkupInAttribute(const std::string& text)
{
    return EscapeMarkup(text, '"', "&quot;", false);
}
