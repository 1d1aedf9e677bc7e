/*
 * Keeps the status line and header lines of one HTTP response and answers WinINet-style header
 * queries on them. Begin starts a block and AddLine appends to it, folding continuation lines into
 * the line before. Query reads that state without changing it: it splits the status line again on
 * each call, picks a header name from the level or from the caller's buffer, and returns the
 * matching text through GiveText or GiveNumber. Failures come back as FALSE with the thread's last
 * error set.
 */
#include "platform/inet/HttpResponseHeaders.h"

#include "platform/errors/WinError.h"
#include "platform/inet/WinInet.h"
#include "platform/text/Ascii.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace quibel_inet {

namespace {

// The header names of the query levels, in level order from 0.
const char* const kHeaderNames[] = {
    "Mime-Version",
    "Content-Type",
    "Content-Transfer-Encoding",
    "Content-ID",
    "Content-Description",
    "Content-Length",
    "Content-Language",
    "Allow",
    "Public",
    "Date",
    "Expires",
    "Last-Modified",
    "Message-ID",
    "URI",
    "Derived-From",
    "Cost",
    "Link",
    "Pragma",
    nullptr, // version
    nullptr, // status code
    nullptr, // status text
    nullptr, // raw headers
    nullptr, // raw headers with CR LF
    "Connection",
    "Accept",
    "Accept-Charset",
    "Accept-Encoding",
    "Accept-Language",
    "Authorization",
    "Content-Encoding",
    "Forwarded",
    "From",
    "If-Modified-Since",
    "Location",
    "Orig-URI",
    "Referer",
    "Retry-After",
    "Server",
    "Title",
    "User-Agent",
    "WWW-Authenticate",
    "Proxy-Authenticate",
    "Accept-Ranges",
    "Set-Cookie",
    "Cookie",
    nullptr, // request method
    "Refresh",
    "Content-Disposition",
    "Age",
    "Cache-Control",
    "Content-Base",
    "Content-Location",
    "Content-MD5",
    "Content-Range",
    "ETag",
    "Host",
    "If-Match",
    "If-None-Match",
    "If-Range",
    "If-Unmodified-Since",
    "Max-Forwards",
    "Proxy-Authorization",
    "Range",
    "Transfer-Encoding",
    "Upgrade",
    "Vary",
    "Via",
    "Warning",
    "Expect",
    "Proxy-Connection",
    "Unless-Modified-Since",
};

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

// The status line's parts: "HTTP/1.1", "200", "OK".
void SplitStatusLine(const std::string& line, std::string_view& version, std::string_view& code,
    std::string_view& reason)
{
    // Splits at single spaces, so only the first two spaces divide: "HTTP/1.1 404 Not Found" gives
    // "HTTP/1.1", "404" and "Not Found". With no space at all, the whole line is the version. Two
    // spaces in a row leave the code empty.
    std::string_view rest(line);
    std::size_t blank = rest.find(' ');
    version = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    blank = rest.find(' ');
    code = rest.substr(0, blank);
    reason = blank == std::string_view::npos ? std::string_view() : Trim(rest.substr(blank + 1));
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

BOOL GiveText(std::string_view text, LPVOID buffer, LPDWORD bufferLength)
{
    // The size asked for counts the terminating zero, but on success the length given back does
    // not: "OK" needs 3 bytes and reports 2.
    const DWORD needed = static_cast<DWORD>(text.size() + 1);
    if (!buffer || *bufferLength < needed) {
        *bufferLength = needed;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    // An empty part (a status line without a reason) may have no data at all.
    if (!text.empty())
        std::memcpy(buffer, text.data(), text.size());
    static_cast<char*>(buffer)[text.size()] = '\0';
    *bufferLength = static_cast<DWORD>(text.size());
    return TRUE;
}

// A decimal number after optional blanks, as far as the digits go.
BOOL GiveNumber(std::string_view text, bool wide, LPVOID buffer, LPDWORD bufferLength)
{
    text = Trim(text);
    std::size_t digits = 0;
    std::uint64_t value = 0;
    const std::uint64_t limit = wide ? UINT64_MAX : UINT32_MAX;
    while (digits < text.size() && IsAsciiDigit(text[digits])) {
        const unsigned digit = static_cast<unsigned>(text[digits] - '0');
        // Tests before multiplying so the value cannot wrap. With the 32-bit limit 4294967295, a
        // value of 429496729 takes a final digit up to 5 but fails on 6, because (4294967295 - 6)
        // / 10 is 429496728.
        if (value > (limit - digit) / 10)
            return Fail(ERROR_HTTP_INVALID_HEADER);
        value = value * 10 + digit;
        ++digits;
    }
    if (digits == 0)
        return Fail(ERROR_HTTP_INVALID_HEADER);
    // The text is parsed before the buffer is checked, so a size query on a value that is not a
    // number fails with the header error rather than asking for room.
    const DWORD size = wide ? sizeof(std::uint64_t) : sizeof(DWORD);
    if (!buffer || *bufferLength < size) {
        *bufferLength = size;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    if (wide) {
        std::memcpy(buffer, &value, size);
    } else {
        const DWORD narrow = static_cast<DWORD>(value);
        std::memcpy(buffer, &narrow, size);
    }
    *bufferLength = size;
    return TRUE;
}

} // namespace

void CHttpResponseHeaders::Begin(const std::string& statusLine)
{
    m_statusLine = statusLine;
    m_lines.clear();
}

void CHttpResponseHeaders::AddLine(const std::string& line)
{
    // A line that starts with a space or tab is folded into the previous line with one space:
    // "Accept:" then "  text/html" becomes "Accept: text/html". With no previous line, it is kept
    // as a line of its own. A continuation of blanks only adds nothing.
    if (!line.empty() && IsBlank(line.front()) && !m_lines.empty()) {
        std::string_view continuation = Trim(line);
        if (!continuation.empty()) {
            m_lines.back() += ' ';
            m_lines.back() += continuation;
        }
        return;
    }
    m_lines.push_back(line);
}

int CHttpResponseHeaders::StatusCode() const
{
    std::string_view version, code, reason;
    SplitStatusLine(m_statusLine, version, code, reason);
    // Only exactly three digits count: "HTTP/1.1 200 OK" gives 200, while "HTTP/1.1 20" gives 0.
    if (code.size() != 3 || !IsAsciiDigit(code[0]) || !IsAsciiDigit(code[1])
        || !IsAsciiDigit(code[2]))
        return 0;
    return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
}

BOOL CHttpResponseHeaders::Query(
    DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index) const
{
    if (!bufferLength)
        return Fail(ERROR_INVALID_PARAMETER);
    const DWORD level = infoLevel & HTTP_QUERY_HEADER_MASK;
    const DWORD modifiers = infoLevel & ~HTTP_QUERY_HEADER_MASK;
    const bool number = (modifiers & HTTP_QUERY_FLAG_NUMBER) != 0;
    const bool wide = (modifiers & HTTP_QUERY_FLAG_NUMBER64) != 0;
    if (modifiers & ~(HTTP_QUERY_FLAG_NUMBER | HTTP_QUERY_FLAG_NUMBER64))
        return Fail(ERROR_HTTP_INVALID_QUERY_REQUEST);
    auto give = [&](std::string_view text) {
        return number || wide ? GiveNumber(text, wide, buffer, bufferLength)
                              : GiveText(text, buffer, bufferLength);
    };

    std::string_view version, code, reason;
    SplitStatusLine(m_statusLine, version, code, reason);
    switch (level) {
    case HTTP_QUERY_VERSION:
        return give(version);
    case HTTP_QUERY_STATUS_CODE:
        return give(code);
    case HTTP_QUERY_STATUS_TEXT:
        return give(reason);
    case HTTP_QUERY_RAW_HEADERS:
    case HTTP_QUERY_RAW_HEADERS_CRLF: {
        if (number || wide)
            return Fail(ERROR_HTTP_INVALID_QUERY_REQUEST);
        // RAW_HEADERS ends each line with a zero; the text's own zero then
        // closes the list.
        const std::string end = level == HTTP_QUERY_RAW_HEADERS ? std::string(1, '\0') : "\r\n";
        // The status line comes first. For RAW_HEADERS_CRLF, one more CR LF after the last line
        // marks the end of the block.
        std::string raw = m_statusLine + end;
        for (const std::string& line : m_lines)
            raw += line + end;
        if (level == HTTP_QUERY_RAW_HEADERS_CRLF)
            raw += "\r\n";
        return GiveText(raw, buffer, bufferLength);
    }
    default:
        break;
    }

    std::string name;
    // For HTTP_QUERY_CUSTOM, the buffer holds the header name, read up to a zero or the buffer
    // length, and is then overwritten by the answer. The name is copied out before that happens.
    if (level == HTTP_QUERY_CUSTOM) {
        if (!buffer)
            return Fail(ERROR_INVALID_PARAMETER);
        const char* text = static_cast<const char*>(buffer);
        name.assign(text, strnlen(text, *bufferLength));
    } else if (level < sizeof kHeaderNames / sizeof kHeaderNames[0] && kHeaderNames[level]) {
        name = kHeaderNames[level];
    } else {
        return Fail(ERROR_HTTP_INVALID_QUERY_REQUEST);
    }

    // index picks the nth matching line, counting from 0, so repeated headers such as Set-Cookie
    // are read one at a time. With no index, the first match is taken.
    DWORD wanted = index ? *index : 0;
    DWORD seen = 0;
    for (const std::string& line : m_lines) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos
            || !AsciiEqualNoCase(Trim(std::string_view(line).substr(0, colon)), name))
            continue;
        if (seen++ < wanted)
            continue;
        // When the answer fails, including for a buffer that is too small, index is not advanced,
        // so a retry with more room returns the same line.
        if (!give(Trim(std::string_view(line).substr(colon + 1))))
            return FALSE;
        if (index)
            ++*index;
        return TRUE;
    }
    return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
}

} // namespace quibel_inet
