// The header block of an HTTP response as the network layer keeps it from
// the lines a server sends, and the queries the checker and the redirects
// make of it (status code, Location, Content-Length, any header by name):
// each query gives what the block's lines say, as a header model written
// here reads them, and the raw block gives the lines back.
#include "platform/errors/WinError.h"
#include "platform/inet/HttpResponseHeaders.h"
#include "platform/inet/WinInet.h"
#include "support/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool SameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The model: the lines as the block keeps them, a line that begins with a
// blank continuing the one before.
struct Model
{
    std::string statusLine;
    std::vector<std::string> lines;

    std::vector<std::string> ValuesOf(std::string_view name) const
    {
        std::vector<std::string> values;
        for (const std::string& line : lines) {
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos
                && SameNoCase(Trim(std::string_view(line).substr(0, colon)), name))
                values.emplace_back(Trim(std::string_view(line).substr(colon + 1)));
        }
        return values;
    }
};

// A text query of a level: asked first without room, which says how much
// it needs, then with that room. False when the header is not there.
bool QueryText(const quibel_inet::CHttpResponseHeaders& headers, DWORD level, std::string& text)
{
    DWORD needed = 0;
    if (headers.Query(level, nullptr, &needed, nullptr))
        fuzz::Fail("a query without a buffer fails");
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return false;
    std::string buffer(needed, '\0');
    DWORD length = needed;
    if (!headers.Query(level, buffer.data(), &length, nullptr))
        fuzz::Fail("a query with the room it asked for succeeds");
    if (length + 1 != needed || buffer[length] != '\0')
        fuzz::Fail("a text's length is the room asked for less its zero");
    text.assign(buffer, 0, length);
    return true;
}

// A header by its name, the `index`th of that name (moved on past it).
bool QueryNamed(const quibel_inet::CHttpResponseHeaders& headers, const std::string& name,
    DWORD& index, std::string& value)
{
    std::string buffer = name;
    buffer.resize(name.size() + 64 * 1024, '\0');
    DWORD length = static_cast<DWORD>(buffer.size());
    if (!headers.Query(HTTP_QUERY_CUSTOM, buffer.data(), &length, &index))
        return false;
    value.assign(buffer, 0, length);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::PrepareProcess();
    return 0;
}

// The lines of a response up to the blank line: the status line first.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string line(rest.substr(0, end));
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty() && !lines.empty())
            break;
        lines.push_back(line);
    }
    if (lines.empty())
        return 0;

    quibel_inet::CHttpResponseHeaders headers;
    Model model;
    headers.Begin(lines[0]);
    model.statusLine = lines[0];
    for (std::size_t i = 1; i < lines.size(); ++i) {
        headers.AddLine(lines[i]);
        if (IsBlank(lines[i][0]) && !model.lines.empty()) {
            const std::string_view more = Trim(lines[i]);
            if (!more.empty())
                model.lines.back() += " " + std::string(more);
        } else {
            model.lines.push_back(lines[i]);
        }
    }

    // The raw block gives the lines back as they are kept.
    std::string raw;
    std::string expected = model.statusLine + "\r\n";
    for (const std::string& line : model.lines)
        expected += line + "\r\n";
    expected += "\r\n";
    if (!QueryText(headers, HTTP_QUERY_RAW_HEADERS_CRLF, raw) || raw != expected)
        fuzz::Fail("the raw header block gives the lines back", raw);

    // The status code: the digits that begin the status line's second part.
    const std::size_t blank = model.statusLine.find(' ');
    std::string_view code = blank == std::string::npos
        ? std::string_view()
        : std::string_view(model.statusLine).substr(blank + 1);
    code = Trim(code.substr(0, code.find(' ')));
    std::uint64_t digits = 0;
    std::size_t count = 0;
    bool overflow = false;
    while (count < code.size() && code[count] >= '0' && code[count] <= '9') {
        overflow = overflow || digits > (0xFFFFFFFFull - (code[count] - '0')) / 10;
        digits = digits * 10 + static_cast<unsigned>(code[count] - '0');
        ++count;
    }
    DWORD status = 0;
    DWORD length = sizeof status;
    const BOOL read
        = headers.Query(HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr);
    if (read != (count > 0 && !overflow) || (read && status != digits))
        fuzz::Fail("the status code is the number of the status line", model.statusLine);

    // Every header by its name, each of its lines in turn; Location and
    // Content-Length as the checker and the redirects ask for them.
    std::vector<std::string> names = {"Location", "Content-Type", "Set-Cookie"};
    for (const std::string& line : model.lines) {
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && colon > 0)
            names.emplace_back(Trim(std::string_view(line).substr(0, colon)));
    }
    for (const std::string& name : names) {
        if (name.empty() || name.find('\0') != std::string::npos)
            continue;
        const std::vector<std::string> values = model.ValuesOf(name);
        DWORD index = 0;
        for (std::size_t i = 0; i <= values.size(); ++i) {
            std::string value;
            const bool found = QueryNamed(headers, name, index, value);
            if (found != (i < values.size()) || (found && value != values[i]))
                fuzz::Fail("each line of a header is found by its name, in order", name);
        }
    }
    std::string location;
    const std::vector<std::string> locations = model.ValuesOf("Location");
    if (QueryText(headers, HTTP_QUERY_LOCATION, location) != !locations.empty()
        || (!locations.empty() && location != locations[0]))
        fuzz::Fail("a redirect goes where the first Location says", location);
    return 0;
}
