#include "checker/MimeType.h"

#include "foundation/StringUtils.h"
#include "platform/text/Ascii.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

bool IsHttpBlank(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool IsTokenByte(char c)
{
    return IsAsciiAlpha(c) || IsAsciiDigit(c)
        || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenByte);
}

// A byte a quoted parameter value may hold: a tab, and every byte from the
// space up except DEL.
bool IsQuotedByte(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b == '\t' || (b >= 0x20 && b != 0x7F);
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsHttpBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsHttpBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Reads a quoted string from `at` (on its opening quote): its text with the
// backslash escapes taken away, up to its closing quote or the end.
std::string QuotedString(std::string_view text, std::size_t& at)
{
    std::string value;
    for (++at; at < text.size(); ++at) {
        if (text[at] == '"') {
            ++at;
            break;
        }
        if (text[at] == '\\') {
            if (++at >= text.size()) {
                value += '\\';
                break;
            }
        }
        value += text[at];
    }
    return value;
}

struct MimeType
{
    std::string essence; // "type/subtype" in lower case
    std::optional<std::string> charset;
};

std::optional<MimeType> ParseMimeType(std::string_view text)
{
    text = TrimBlanks(text);
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos || !IsToken(text.substr(0, slash)))
        return std::nullopt;
    std::size_t at = std::min(text.find(';', slash), text.size());
    std::string_view subtype = text.substr(slash + 1, at - slash - 1);
    while (!subtype.empty() && IsHttpBlank(subtype.back()))
        subtype.remove_suffix(1);
    if (!IsToken(subtype))
        return std::nullopt;
    MimeType type;
    type.essence = std::string(text.substr(0, at));
    type.essence.resize(slash + 1 + subtype.size());
    LowerStdString(type.essence);
    while (at < text.size()) {
        ++at; // the ";"
        while (at < text.size() && IsHttpBlank(text[at]))
            ++at;
        const std::size_t nameEnd = std::min(text.find_first_of(";=", at), text.size());
        std::string name(text.substr(at, nameEnd - at));
        LowerStdString(name);
        at = nameEnd;
        if (at < text.size() && text[at] == ';')
            continue;
        if (++at >= text.size())
            break;
        std::string value;
        if (text[at] == '"') {
            value = QuotedString(text, at);
            at = std::min(text.find(';', at), text.size());
        } else {
            const std::size_t valueEnd = std::min(text.find(';', at), text.size());
            std::string_view bare = text.substr(at, valueEnd - at);
            while (!bare.empty() && IsHttpBlank(bare.back()))
                bare.remove_suffix(1);
            at = valueEnd;
            if (bare.empty())
                continue;
            value = std::string(bare);
        }
        // The first valid parameter of a name counts; only the charset is
        // kept, so that a header of many parameters is read in one pass.
        if (name == "charset" && !type.charset
            && std::all_of(value.begin(), value.end(), IsQuotedByte))
            type.charset = std::move(value);
    }
    return type;
}

// The values of a header joined by commas, cut at the commas outside quotes.
std::vector<std::string_view> SplitValues(std::string_view text)
{
    std::vector<std::string_view> values;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at == text.size() || (text[at] == ',' && !quoted)) {
            values.push_back(TrimBlanks(text.substr(start, at - start)));
            start = at + 1;
        } else if (text[at] == '"') {
            quoted = !quoted;
        } else if (text[at] == '\\' && quoted && at + 1 < text.size()) {
            ++at;
        }
    }
    return values;
}

} // namespace

std::string CharsetOfContentType(std::string_view value)
{
    // The charset a later value of the same type takes when it names none.
    std::optional<std::string> inherited;
    std::string essence;
    std::optional<MimeType> last;
    for (std::string_view one : SplitValues(value)) {
        std::optional<MimeType> type = ParseMimeType(one);
        if (!type || type->essence == "*/*")
            continue;
        if (!last || type->essence != essence) {
            inherited = type->charset;
            essence = type->essence;
        } else if (!type->charset) {
            type->charset = inherited;
        }
        last = std::move(type);
    }
    return last && last->charset ? *last->charset : std::string();
}

std::string ContentTypeOfHeaders(std::string_view headers)
{
    const std::string_view name = "content-type:";
    std::string joined;
    while (!headers.empty()) {
        const std::size_t end = std::min(headers.find('\n'), headers.size());
        std::string_view line = headers.substr(0, end);
        headers.remove_prefix(std::min(end + 1, headers.size()));
        if (line.size() < name.size() || !AsciiEqualNoCase(line.substr(0, name.size()), name))
            continue;
        if (!joined.empty())
            joined += ", ";
        joined += TrimBlanks(line.substr(name.size()));
    }
    return joined;
}
