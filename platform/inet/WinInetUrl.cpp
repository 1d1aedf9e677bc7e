/*
 * Implements the four WinINet URL calls over byte strings. A scheme table maps names to scheme
 * numbers and default ports, and SplitUrl and JoinUrl take a URL apart at ":", "//", "?" and "#"
 * and put it back without decoding. Canonicalize trims the URL, turns backslashes into slashes for
 * web schemes, splits it, optionally decodes it, resolves dot segments and re-escapes it. Combine
 * resolves a relative reference against a base, and its result is then canonicalized. Cracking and
 * creating work on URL_COMPONENTSA directly, and the calls that fill one output buffer share
 * CopyResult for its length rules.
 */
#include "platform/inet/WinInetUrl.h"

#include "platform/errors/WinError.h"
#include "platform/text/Ascii.h"
#include "platform/text/Mbcs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// One row of kSchemes: the lowercase name, its scheme number and its default port, or
// INTERNET_INVALID_PORT_NUMBER when the scheme has none.
struct SchemeName
{
    const char* name;
    INTERNET_SCHEME number;
    INTERNET_PORT port;
};

// Both FindScheme overloads search this front to back. Numbers absent here (default, unknown,
// partial) find no row.
const SchemeName kSchemes[] = {
    {"ftp", INTERNET_SCHEME_FTP, INTERNET_DEFAULT_FTP_PORT},
    {"gopher", INTERNET_SCHEME_GOPHER, INTERNET_DEFAULT_GOPHER_PORT},
    {"http", INTERNET_SCHEME_HTTP, INTERNET_DEFAULT_HTTP_PORT},
    {"https", INTERNET_SCHEME_HTTPS, INTERNET_DEFAULT_HTTPS_PORT},
    {"file", INTERNET_SCHEME_FILE, INTERNET_INVALID_PORT_NUMBER},
    {"news", INTERNET_SCHEME_NEWS, INTERNET_INVALID_PORT_NUMBER},
    {"mailto", INTERNET_SCHEME_MAILTO, INTERNET_INVALID_PORT_NUMBER},
    {"socks", INTERNET_SCHEME_SOCKS, INTERNET_INVALID_PORT_NUMBER},
    {"javascript", INTERNET_SCHEME_JAVASCRIPT, INTERNET_INVALID_PORT_NUMBER},
    {"vbscript", INTERNET_SCHEME_VBSCRIPT, INTERNET_INVALID_PORT_NUMBER},
    {"res", INTERNET_SCHEME_RES, INTERNET_INVALID_PORT_NUMBER},
};

// Matches without regard to ASCII case, so "HTTP" and "http" find the same row; nullptr when no
// row matches, the empty name included.
const SchemeName* FindScheme(std::string_view name)
{
    for (const SchemeName& s : kSchemes) {
        if (AsciiEqualNoCase(name, s.name))
            return &s;
    }
    return nullptr;
}

// Reverse lookup by number, used for default ports and to supply a scheme name in
// InternetCreateUrlA.
const SchemeName* FindScheme(INTERNET_SCHEME number)
{
    for (const SchemeName& s : kSchemes) {
        if (s.number == number)
            return &s;
    }
    return nullptr;
}

// Unlisted names, and the empty name passed when a URL has no scheme, give
// INTERNET_SCHEME_UNKNOWN.
INTERNET_SCHEME SchemeNumber(std::string_view name)
{
    const SchemeName* s = FindScheme(name);
    return s ? s->number : INTERNET_SCHEME_UNKNOWN;
}

// Unknown, default and unlisted numbers give INTERNET_INVALID_PORT_NUMBER (0), so a caller
// comparing a port against it treats every non-zero port as non-default.
INTERNET_PORT DefaultPort(INTERNET_SCHEME number)
{
    const SchemeName* s = FindScheme(number);
    return s ? s->port : INTERNET_INVALID_PORT_NUMBER;
}

// Schemes whose paths are folders separated by "/", where a browser reads a
// backslash as a slash and an empty path as "/".
bool IsWebScheme(INTERNET_SCHEME number)
{
    return number == INTERNET_SCHEME_FTP || number == INTERNET_SCHEME_GOPHER
        || number == INTERNET_SCHEME_HTTP || number == INTERNET_SCHEME_HTTPS;
}

// C0 controls and DEL only; bytes 0x80 and above are not controls here, so double-byte characters
// pass.
bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

// Checked on the raw URL before cracking; escaped controls are caught only later, by Decode.
bool HasControl(std::string_view text)
{
    for (char c : text) {
        if (IsControl(static_cast<unsigned char>(c)))
            return true;
    }
    return false;
}

// Length of "scheme" in "scheme:rest", 0 when the text has no scheme.
std::size_t SchemeLength(std::string_view url)
{
    if (url.empty() || !IsAsciiAlpha(url[0]))
        return 0;
    for (std::size_t i = 1; i < url.size(); ++i) {
        char c = url[i];
        if (c == ':')
            return i;
        if (!IsAsciiAlpha(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.')
            return 0;
    }
    return 0;
}

// "%XX" escapes to bytes; false when one of them is a control character.
bool Decode(std::string& text)
{
    // Builds into a copy and assigns it only on success, so on false the caller's text is
    // unchanged.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two hex digits after the "%"; a malformed one such as "%zz", or "%4" at
        // the end, is copied as it is. Example: "a%2Fb" becomes "a/b".
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0
            && HexValue(text[i + 2]) >= 0) {
            unsigned char b
                = static_cast<unsigned char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            // The whole text is rejected rather than the byte dropped, so "%00" or "%0D%0A" fails
            // the call.
            if (IsControl(b))
                return false;
            out.push_back(static_cast<char>(b));
            // Skips the two digits just consumed; the loop's own increment passes the "%".
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    text = std::move(out);
    return true;
}

// Space, controls, bytes 0x7F and above, and the listed punctuation. "%" is not among them, so
// existing escapes survive unless ICU_ENCODE_PERCENT is given.
bool IsUnsafe(unsigned char c)
{
    return c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c) != nullptr;
}

void Encode(std::string& text, DWORD flags)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        // With ICU_ENCODE_SPACES_ONLY only the space is escaped and high bytes stay raw; otherwise
        // every unsafe byte is, each byte of a double-byte character included.
        bool escape = (flags & ICU_ENCODE_SPACES_ONLY) ? c == ' ' : IsUnsafe(c);
        // ICU_ENCODE_PERCENT adds "%" in either mode, turning an existing "%41" into "%2541".
        if (c == '%' && (flags & ICU_ENCODE_PERCENT))
            escape = true;
        if (escape)
            AppendHexEscape(out, c);
        else
            out.push_back(ch);
    }
    text = std::move(out);
}

// Resolves "." and ".." segments of an absolute path; ".." never climbs
// above the root.
std::string RemoveDotSegments(std::string_view in)
{
    std::string out;
    while (!in.empty()) {
        // Leading "../" and "./" can only start a path that is not absolute; they are dropped
        // outright.
        if (in.substr(0, 3) == "../") {
            in.remove_prefix(3);
        } else if (in.substr(0, 2) == "./") {
            in.remove_prefix(2);
        } else if (in.substr(0, 3) == "/./" || in == "/.") {
            in = in.size() == 2 ? std::string_view("/") : in.substr(2);
        } else if (in.substr(0, 4) == "/../" || in == "/..") {
            in = in.size() == 3 ? std::string_view("/") : in.substr(3);
            // Drops the last segment already written, with its "/". Example: for "/a/b/../c", out
            // is "/a/b" before "/.." and "/a" after it, then "/a/c". At the root out is empty and
            // stays so, which is how ".." never climbs above it.
            std::size_t last = out.rfind('/');
            out.erase(last == std::string::npos ? 0 : last);
        } else if (in == "." || in == "..") {
            in = {};
        } else {
            // Searching from 1 copies one segment with its leading "/", so "/a/b" appends "/a"
            // first.
            std::size_t next = in.find('/', 1);
            if (next == std::string_view::npos)
                next = in.size();
            out.append(in.substr(0, next));
            in.remove_prefix(next);
        }
    }
    return out;
}

// A URL taken apart at its delimiters, without any decoding.
struct UrlText
{
    // Without the ":", and kept as written until Canonicalize lowercases it.
    std::string scheme;
    bool hasAuthority = false;
    // Everything between "//" and the next "/", user information and port included.
    std::string authority;
    std::string path;
    std::string query; // from "?" up to "#"
    std::string fragment; // from "#"
};

// Splits "scheme:[//authority]path[?query][#fragment]"; false without a scheme.
bool SplitUrl(std::string_view url, UrlText& parts)
{
    // Needs a valid scheme; fields are only assigned when present, so callers pass a fresh
    // UrlText.
    std::size_t schemeLength = SchemeLength(url);
    if (schemeLength == 0)
        return false;
    parts.scheme.assign(url.substr(0, schemeLength));
    std::string_view rest = url.substr(schemeLength + 1);
    std::size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        parts.fragment.assign(rest.substr(hash));
        rest = rest.substr(0, hash);
    }
    std::size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        parts.query.assign(rest.substr(question));
        rest = rest.substr(0, question);
    }
    if (rest.substr(0, 2) == "//") {
        parts.hasAuthority = true;
        rest.remove_prefix(2);
        std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            slash = rest.size();
        parts.authority.assign(rest.substr(0, slash));
        rest.remove_prefix(slash);
    }
    parts.path.assign(rest);
    return true;
}

// Inverse of SplitUrl: query and fragment keep their own "?" and "#", so split then join returns
// the same text.
std::string JoinUrl(const UrlText& parts)
{
    std::string out = parts.scheme + ":";
    if (parts.hasAuthority)
        out += "//" + parts.authority;
    out += parts.path;
    out += parts.query;
    out += parts.fragment;
    return out;
}

// Leading blanks and control bytes always go; trailing ones too, except in
// browser mode behind a query or fragment.
std::string_view TrimUrl(std::string_view url, DWORD flags)
{
    // Any byte up to 0x20 counts as blank, controls and space alike.
    while (!url.empty() && static_cast<unsigned char>(url.front()) <= 0x20)
        url.remove_prefix(1);
    bool keepTrailing
        = (flags & ICU_BROWSER_MODE) && url.find_first_of("?#") != std::string_view::npos;
    while (!keepTrailing && !url.empty() && static_cast<unsigned char>(url.back()) <= 0x20)
        url.remove_suffix(1);
    return url;
}

// Browsers read a backslash as a slash in web URLs, up to the query; the
// second byte of a double-byte character is no backslash.
void SlashBackslashes(std::string& url)
{
    // The first "?" or "#" ends the scan, or the text's end when there is none.
    std::size_t end = std::min(url.find_first_of("?#"), url.size());
    // Steps by whole characters, so a trail byte equal to a backslash is never replaced.
    for (std::size_t i = 0; i < end; i += Cp932CharLength(url.data() + i, end - i)) {
        if (url[i] == '\\')
            url[i] = '/';
    }
}

bool Canonicalize(std::string_view input, DWORD flags, std::string& result, DWORD& error)
{
    std::string url(TrimUrl(input, flags));
    INTERNET_SCHEME number = SchemeNumber(url.substr(0, SchemeLength(url)));
    if (IsWebScheme(number))
        SlashBackslashes(url);
    UrlText parts;
    if (!SplitUrl(url, parts)) {
        error = ERROR_INTERNET_INVALID_URL;
        return false;
    }
    for (char& c : parts.scheme)
        c = AsciiLower(c);
    if (IsWebScheme(number) && parts.hasAuthority && parts.path.empty())
        parts.path = "/";
    // From here query and fragment travel as one extra string; the fragment is folded into it and
    // cleared before the join.
    std::string extra = parts.query + parts.fragment;
    // ICU_BROWSER_MODE leaves the extra text alone for decoding and encoding alike.
    const bool touchExtra = !(flags & ICU_BROWSER_MODE);
    if (flags & ICU_DECODE) {
        // Only the path and, outside browser mode, the extra text are decoded; the authority never
        // is. One decoded control fails the whole call.
        if (!Decode(parts.path) || (touchExtra && !Decode(extra))) {
            error = ERROR_INTERNET_INVALID_URL;
            return false;
        }
    }
    // Dot segments are resolved only in a path starting with "/", so an opaque path such as
    // "mailto:a/../b" is kept.
    if (!(flags & ICU_NO_META) && !parts.path.empty() && parts.path[0] == '/')
        parts.path = RemoveDotSegments(parts.path);
    // Without an authority, a path that decoding or its dot segments made
    // begin with "//" would be read as one: "http:%2F%2Fu:p@h/" names no
    // user, password or host h.
    if (!parts.hasAuthority && parts.path.compare(0, 2, "//") == 0) {
        error = ERROR_INTERNET_INVALID_URL;
        return false;
    }
    // Runs after decoding, so with ICU_DECODE alone an escaped "%3C" becomes "<" and is escaped
    // again, as is a decoded space.
    if (!(flags & ICU_NO_ENCODE)) {
        Encode(parts.path, flags);
        if (touchExtra)
            Encode(extra, flags);
    }
    // extra already holds both query and fragment, so clearing the fragment keeps JoinUrl from
    // writing it twice.
    parts.query = extra;
    parts.fragment.clear();
    result = JoinUrl(parts);
    return true;
}

bool Combine(
    std::string_view baseInput, std::string_view relativeInput, std::string& target, DWORD& error)
{
    // Both sides are trimmed as outside browser mode. The relative text is copied because its
    // backslashes may be rewritten.
    std::string_view base = TrimUrl(baseInput, 0);
    std::string relative(TrimUrl(relativeInput, 0));
    UrlText baseParts;
    if (!SplitUrl(base, baseParts)) {
        error = ERROR_INTERNET_INVALID_URL;
        return false;
    }
    // A relative text with a scheme of its own replaces the base outright; Canonicalize checks it
    // afterwards.
    if (SchemeLength(relative) > 0) {
        target = relative;
        return true;
    }
    // The relative text has no scheme, so the base's scheme decides whether its backslashes are
    // turned.
    if (IsWebScheme(SchemeNumber(baseParts.scheme)))
        SlashBackslashes(relative);
    UrlText out = baseParts;
    // The base's fragment never carries over, so an empty relative text yields the base without
    // its fragment.
    out.fragment.clear();
    // Only a base with an authority or an absolute path takes relative paths; "mailto:x" can take
    // a fragment but nothing else.
    const bool hierarchical
        = baseParts.hasAuthority || (!baseParts.path.empty() && baseParts.path[0] == '/');
    if (relative.empty() || relative[0] == '#') {
        out.fragment = relative;
    } else if (!hierarchical) {
        error = ERROR_INTERNET_INVALID_URL;
        return false;
    } else if (relative.substr(0, 2) == "//") {
        target = baseParts.scheme + ":" + relative;
        return true;
    } else {
        // A path relative to the base's folder, an absolute path or a
        // query on the base's path.
        UrlText rel;
        // The dummy scheme lets SplitUrl cut the text. Texts starting with "//" were handled
        // above, so no authority is found here.
        SplitUrl("x:" + relative, rel);
        out.query = rel.query;
        out.fragment = rel.fragment;
        // Query and fragment come from the relative text even when it supplies no path.
        if (rel.path.empty()) {
            // "?query" keeps the base's path.
        } else if (rel.path[0] == '/') {
            out.path = rel.path;
        } else if (out.hasAuthority && out.path.empty()) {
            out.path = "/" + rel.path;
        } else {
            // Keeps the base path through its last "/": "c" on "/a/b" gives "/a/c". Dot segments
            // in the result are left to Canonicalize.
            std::size_t slash = out.path.rfind('/');
            out.path.erase(slash == std::string::npos ? 0 : slash + 1);
            out.path += rel.path;
        }
    }
    target = JoinUrl(out);
    return true;
}

BOOL CopyResult(const std::string& text, LPSTR buffer, LPDWORD length)
{
    // The text's length plus its terminating zero must fit in a DWORD.
    if (text.size() + 1 > 0xFFFFFFFFu) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD needed = static_cast<DWORD>(text.size() + 1);
    // A null buffer only queries the size; the size needed counts the terminator, e.g. 10 for a
    // 9-byte text.
    if (!buffer || *length < needed) {
        *length = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Copies the terminating zero too; success then reports the length without it.
    std::memcpy(buffer, text.c_str(), needed);
    *length = needed - 1;
    return TRUE;
}

} // namespace

BOOL InternetCanonicalizeUrlA(LPCSTR url, LPSTR buffer, LPDWORD bufferLength, DWORD flags)
{
    // A null buffer is allowed here; CopyResult reports it as too small, with the size needed.
    if (!url || !bufferLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string result;
    DWORD error = 0;
    if (!Canonicalize(url, flags, result, error)) {
        SetLastError(error);
        return FALSE;
    }
    return CopyResult(result, buffer, bufferLength);
}

BOOL InternetCombineUrlA(
    LPCSTR baseUrl, LPCSTR relativeUrl, LPSTR buffer, LPDWORD bufferLength, DWORD flags)
{
    if (!baseUrl || !relativeUrl || !bufferLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string combined;
    std::string result;
    DWORD error = 0;
    // Combine produces the joined text and Canonicalize applies the caller's flags to it; an error
    // from either reaches SetLastError.
    if (!Combine(baseUrl, relativeUrl, combined, error)
        || !Canonicalize(combined, flags, result, error)) {
        SetLastError(error);
        return FALSE;
    }
    return CopyResult(result, buffer, bufferLength);
}

BOOL InternetCrackUrlA(LPCSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTSA components)
{
    if (!url || !components || components->dwStructSize != sizeof(URL_COMPONENTSA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Views into the caller's URL, so parts handed out by pointer refer to it directly. With an
    // explicit length, an embedded zero is a control byte and fails the next check.
    std::string_view text(url, urlLength ? urlLength : std::strlen(url));
    if (HasControl(text)) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return FALSE;
    }
    // A syntactic scheme is required but not a listed one: "foo:bar" cracks with
    // INTERNET_SCHEME_UNKNOWN and port 0.
    std::size_t schemeLength = SchemeLength(text);
    if (schemeLength == 0) {
        SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
        return FALSE;
    }
    // Every part as a view of the URL, so that it can also be handed out as
    // a pointer into it.
    std::string_view scheme = text.substr(0, schemeLength);
    std::string_view rest = text.substr(schemeLength + 1);
    std::string_view user, password, host, path, extra;
    INTERNET_SCHEME number = SchemeNumber(scheme);
    INTERNET_PORT port = DefaultPort(number);
    // Extra information starts at the first "?" or "#", whichever comes first, and keeps that
    // character.
    std::size_t extraAt = rest.find_first_of("?#");
    if (extraAt != std::string_view::npos) {
        extra = rest.substr(extraAt);
        rest = rest.substr(0, extraAt);
    }
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        std::size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        // The last "@" ends the user information, so "a@b@h" gives user "a@b" and host "h". The
        // first ":" splits user from password, so a password may contain ":".
        std::size_t at = authority.rfind('@');
        if (at != std::string_view::npos) {
            std::string_view userInfo = authority.substr(0, at);
            authority.remove_prefix(at + 1);
            std::size_t colon = userInfo.find(':');
            user = userInfo.substr(0, colon);
            if (colon != std::string_view::npos)
                password = userInfo.substr(colon + 1);
        }
        std::size_t portAt = std::string_view::npos;
        // A bracketed host keeps its brackets. Only a ":" right after "]" may start a port:
        // "[::1]:8080" gives host "[::1]" and port 8080, while "[::1]x" fails.
        if (!authority.empty() && authority[0] == '[') {
            std::size_t close = authority.find(']');
            if (close == std::string_view::npos) {
                SetLastError(ERROR_INTERNET_INVALID_URL);
                return FALSE;
            }
            if (close + 1 < authority.size()) {
                if (authority[close + 1] != ':') {
                    SetLastError(ERROR_INTERNET_INVALID_URL);
                    return FALSE;
                }
                portAt = close + 1;
            }
        } else {
            portAt = authority.find(':');
        }
        // A bare ":" with no digits, as in "h:", keeps the scheme's default port.
        host = authority.substr(0, portAt);
        if (portAt != std::string_view::npos) {
            std::string_view digits = authority.substr(portAt + 1);
            if (!digits.empty()) {
                DWORD value = 0;
                for (char c : digits) {
                    // Checking before multiplying bounds value by 655359, so the DWORD cannot
                    // overflow. "65536" passes the loop and fails just below.
                    if (!IsAsciiDigit(c) || value > INTERNET_MAX_PORT_NUMBER_VALUE) {
                        SetLastError(ERROR_INTERNET_INVALID_URL);
                        return FALSE;
                    }
                    value = value * 10 + static_cast<DWORD>(c - '0');
                }
                if (value > INTERNET_MAX_PORT_NUMBER_VALUE) {
                    SetLastError(ERROR_INTERNET_INVALID_URL);
                    return FALSE;
                }
                port = static_cast<INTERNET_PORT>(value);
            }
        }
    } else {
        path = rest;
    }

    // Either flag turns decoding on, and with it only caller buffers are accepted for requested
    // parts.
    const bool decode = (flags & (ICU_DECODE | ICU_ESCAPE)) != 0;
    // Ties each cracked view to its pointer and length fields; decoded marks the parts that
    // decoding applies to.
    struct Part
    {
        std::string_view view;
        LPSTR* pointer;
        DWORD* length;
        bool decoded;
    } parts[] = {
        {scheme, &components->lpszScheme, &components->dwSchemeLength, false},
        {host, &components->lpszHostName, &components->dwHostNameLength, false},
        {user, &components->lpszUserName, &components->dwUserNameLength, decode},
        {password, &components->lpszPassword, &components->dwPasswordLength, decode},
        {path, &components->lpszUrlPath, &components->dwUrlPathLength, decode},
        {extra, &components->lpszExtraInfo, &components->dwExtraInfoLength, false},
    };
    bool tooSmall = false;
    for (Part& part : parts) {
        // A null pointer with length 0 leaves the part out; with a non-zero length the part is
        // pointed at instead of copied.
        if (!*part.pointer) {
            if (*part.length == 0)
                continue;
            if (decode) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            // Pointed at inside the caller's URL: the part's place in `text`.
            *part.pointer = part.view.empty() ? nullptr : const_cast<LPSTR>(part.view.data());
            *part.length = static_cast<DWORD>(part.view.size());
            continue;
        }
        // Copied even when not decoded, so a terminating zero can be written.
        std::string value(part.view);
        if (part.decoded && !Decode(value)) {
            SetLastError(ERROR_INTERNET_INVALID_URL);
            return FALSE;
        }
        // The buffer must be longer than the text to leave room for the zero. A short one gets the
        // size needed, and the loop goes on so every part reports its size.
        if (*part.length <= value.size()) {
            *part.length = static_cast<DWORD>(value.size() + 1);
            tooSmall = true;
            continue;
        }
        std::memcpy(*part.pointer, value.c_str(), value.size() + 1);
        *part.length = static_cast<DWORD>(value.size());
    }
    // Scheme number and port are set even when some buffer was too small.
    components->nScheme = number;
    components->nPort = port;
    if (tooSmall) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    return TRUE;
}

BOOL InternetCreateUrlA(LPURL_COMPONENTSA components, DWORD flags, LPSTR url, LPDWORD urlLength)
{
    if (!components || !urlLength || components->dwStructSize != sizeof(URL_COMPONENTSA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A null text gives an empty part; length 0 reads up to the terminating zero.
    auto part = [](LPCSTR text, DWORD length) {
        if (!text)
            return std::string();
        return length ? std::string(text, length) : std::string(text);
    };
    std::string scheme = part(components->lpszScheme, components->dwSchemeLength);
    std::string host = part(components->lpszHostName, components->dwHostNameLength);
    std::string user = part(components->lpszUserName, components->dwUserNameLength);
    std::string password = part(components->lpszPassword, components->dwPasswordLength);
    std::string path = part(components->lpszUrlPath, components->dwUrlPathLength);
    std::string extra = part(components->lpszExtraInfo, components->dwExtraInfoLength);

    INTERNET_SCHEME number = components->nScheme;
    // A scheme text is kept even when unlisted, with INTERNET_SCHEME_UNKNOWN as its number.
    // Without text, the number supplies the name, and INTERNET_SCHEME_DEFAULT means HTTP.
    if (!scheme.empty()) {
        number = SchemeNumber(scheme);
    } else {
        if (number == INTERNET_SCHEME_DEFAULT)
            number = INTERNET_SCHEME_HTTP;
        const SchemeName* known = FindScheme(number);
        if (!known) {
            SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
            return FALSE;
        }
        scheme = known->name;
    }
    // Appending ":" makes SchemeLength return the scheme's own length only for a valid scheme
    // name: "http" gives 4, while "h t" and "1a" give 0.
    if (SchemeLength(scheme + ":") != scheme.size()) {
        SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
        return FALSE;
    }
    // Only path and extra information are escaped, and Encode gets no flags, so "%" itself stays.
    if (flags & ICU_ESCAPE) {
        Encode(path, 0);
        Encode(extra, 0);
    }
    std::string out = scheme + ":";
    if (!host.empty() || IsWebScheme(number) || number == INTERNET_SCHEME_FILE) {
        out += "//";
        if (!user.empty()) {
            out += user;
            if (!password.empty())
                out += ":" + password;
            out += "@";
        }
        out += host;
        // Port 0 and the scheme's default are left out; an unlisted scheme's default is 0, so any
        // non-zero port is written.
        if (components->nPort != INTERNET_INVALID_PORT_NUMBER
            && components->nPort != DefaultPort(number))
            out += ":" + std::to_string(components->nPort);
        // Separates the host from a path not starting with "/": host "h" and path "p" give
        // "//h/p".
        if (!host.empty() && !path.empty() && path[0] != '/')
            out += "/";
    }
    out += path;
    out += extra;
    return CopyResult(out, url, urlLength);
}
