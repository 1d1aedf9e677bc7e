#include "foundation/UrlUtils.h"

#include "foundation/PathUtils.h"
#include "platform/errors/WinError.h"
#include "platform/inet/WinInetUrl.h"
#include "platform/text/Ascii.h"
#include "platform/text/CodePage.h"
#include "platform/text/Mbcs.h"
#include "platform/text/Numbers.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The terminating zero included.
constexpr DWORD kUrlBuffer = INTERNET_MAX_URL_LENGTH;

bool IsAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsSchemeChar(char c)
{
    return IsAsciiAlnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// Whether letters before a ":" in a text end with a scheme whose backslashes
// the cracker reads as slashes; a word run into the scheme is taken for text
// before the URL, so that a password is masked rather than missed.
bool EndsWithWebScheme(std::string_view scheme)
{
    for (std::string_view web : {"ftp", "gopher", "http", "https"}) {
        if (scheme.size() >= web.size()
            && AsciiEqualNoCase(scheme.substr(scheme.size() - web.size()), web))
            return true;
    }
    return false;
}

bool EndsHostPart(char c)
{
    return c == '/' || c == '?' || c == '#' || c == '\r' || c == '\n';
}

// The user information of the URL whose scheme's ":" stands at `colon`, read
// as the cracker reads it: a web scheme's backslashes are slashes (those
// that start a character, up to the query), the host part runs to the first
// "/", "?" or "#", and its user information ends at its last "@" byte and
// its user name at the first ":", whatever characters the bytes belong to.
// A line break ends the host part too: a URL never holds one.
bool ScanUserInfo(std::string_view text, std::size_t colon, bool web, UrlUserInfo& info)
{
    const std::size_t query = std::min(text.find_first_of("?#", colon), text.size());
    auto isSlash = [&](std::size_t at) {
        return at < text.size() && (text[at] == '/' || (web && text[at] == '\\' && at < query));
    };
    if (!isSlash(colon + 1) || !isSlash(colon + 2))
        return false;
    const std::size_t begin = colon + 3;
    std::size_t atSign = std::string_view::npos;
    for (std::size_t at = begin; at < text.size();) {
        if (EndsHostPart(text[at]) || (web && text[at] == '\\' && at < query))
            break;
        if (text[at] == '@')
            atSign = at;
        const std::size_t limit = at < query ? query : text.size();
        if (Cp932CharLength(text.data() + at, limit - at) == 2) {
            // The second byte of a character: never a backslash, but an
            // "@" for all that, and a "/" still ends the host part.
            if (EndsHostPart(text[at + 1]))
                break;
            if (text[at + 1] == '@')
                atSign = at + 1;
            at += 2;
        } else {
            ++at;
        }
    }
    if (atSign == std::string_view::npos)
        return false;
    info.begin = begin;
    info.atSign = atSign;
    const std::size_t userColon = text.substr(begin, atSign - begin).find(':');
    info.password
        = userColon == std::string_view::npos ? std::string_view::npos : begin + userColon + 1;
    return true;
}

// What a WinINet URL call writes into a buffer of 2084 bytes, or, for any
// length, into one of the size it asks for; empty when it fails.
template <typename Call> CString IntoUrlBuffer(UrlLength length, Call call)
{
    std::vector<char> buffer(kUrlBuffer);
    DWORD size = kUrlBuffer;
    if (!call(buffer.data(), &size)) {
        if (length != UrlLength::Any || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return CString();
        buffer.resize(size);
        if (!call(buffer.data(), &size))
            return CString();
    }
    return CString(buffer.data());
}

} // namespace

bool FindUrlUserInfo(const CString& url, UrlUserInfo& info)
{
    const std::string_view text(url.Str());
    // The cracker skips blanks and control bytes before the scheme.
    std::size_t start = 0;
    while (start < text.size() && static_cast<unsigned char>(text[start]) <= 0x20)
        ++start;
    std::size_t colon = start;
    while (colon < text.size() && IsSchemeChar(text[colon]))
        ++colon;
    if (colon == start || colon >= text.size() || text[colon] != ':' || !IsAsciiAlpha(text[start]))
        return false;
    const std::string_view scheme = text.substr(start, colon - start);
    bool web = false;
    for (std::string_view name : {"ftp", "gopher", "http", "https"})
        web = web || AsciiEqualNoCase(scheme, name);
    return ScanUserInfo(text, colon, web, info);
}

CString CanonicalizeUrl(const CString& url, DWORD flags, UrlLength length)
{
    return IntoUrlBuffer(length, [&](LPSTR buffer, LPDWORD size) {
        return InternetCanonicalizeUrlA(url, buffer, size, flags);
    });
}

CString CombineUrl(
    const CString& baseUrl, const CString& relativeUrl, DWORD flags, UrlLength length)
{
    return IntoUrlBuffer(length, [&](LPSTR buffer, LPDWORD size) {
        return InternetCombineUrlA(baseUrl, relativeUrl, buffer, size, flags);
    });
}

CString RemoveUrlFragment(const CString& url)
{
    int hash = url.ReverseFind('#');
    return hash < 0 ? url : url.Left(hash);
}

CString UrlEncode(const CString& text)
{
    CString out;
    for (int i = 0; i < text.GetLength(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (IsAsciiAlnum(c))
            out += static_cast<char>(c);
        else if (c == ' ')
            out += '+';
        else
            out.AppendFormat("%%%02X", c);
    }
    return out;
}

CString UrlDecode(const CString& text)
{
    const std::string& in = text.Str();
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out.push_back(in[i]);
            continue;
        }
        // The two characters after "%" (fewer at the end) read as the C
        // library's strtoul reads hexadecimal; a zero byte is dropped.
        std::string digits = in.substr(i + 1, 2);
        unsigned char value = static_cast<unsigned char>(WinStrtoul(digits.c_str(), nullptr, 16));
        if (value != 0)
            out.push_back(static_cast<char>(value));
        i += digits.size();
    }
    return CString(std::move(out));
}

CString CanonicalizeUrlText(const CString& url)
{
    CUrlParts parts(url);
    return parts.valid ? parts.Build() : CString();
}

CString PathToFileUrl(const CString& path)
{
    if (path.IsEmpty())
        return CString();
    return (path[0] == '/' ? CString("file://") : CString("file:///")) + path;
}

BOOL IsHttpUrl(const CString& url, CString& rest)
{
    for (const char* prefix : {"http://", "https://"}) {
        int length = static_cast<int>(std::strlen(prefix));
        if (url.GetLength() > length
            && std::strncmp(url, prefix, static_cast<std::size_t>(length)) == 0) {
            rest = url.Mid(length - 1);
            return TRUE;
        }
    }
    return FALSE;
}

CString MakeRelativeUrl(const CString& baseUrl, const CString& targetUrl)
{
    CString base;
    if (!IsHttpUrl(baseUrl, base) || base.GetLength() <= 2 || base[base.GetLength() - 1] != '/')
        return CString();
    CString target;
    if (!IsHttpUrl(targetUrl, target))
        return CString();
    if (target[target.GetLength() - 1] == '/')
        target += "index.html";
    return MakeRelativePath(target, base, '/');
}

CString RemoveUrlCredentials(const CString& url)
{
    // Read as the cracker reads it, so that no user or password it would
    // find stays.
    UrlUserInfo info;
    if (!FindUrlUserInfo(url, info))
        return url;
    const std::string& text = url.Str();
    return CString(text.substr(0, info.begin) + text.substr(info.atSign + 1));
}

CString MaskUrlPasswords(const CString& text)
{
    // A password is masked only before an "@": a text without one (as most
    // are: it is asked for each entry a selection passes over) stays as it
    // is.
    if (!std::memchr(text.GetString(), '@', static_cast<std::size_t>(text.GetLength())))
        return text;
    const std::string_view source(text.Str());
    std::string masked;
    masked.reserve(source.size());
    std::size_t done = 0;
    // The scheme's letters before the ":" (at character starts: the second
    // byte of "「" is a "u").
    std::size_t schemeStart = 0;
    for (std::size_t at = 0; at < source.size();) {
        const char c = source[at];
        if (c == ':') {
            // A "://" is taken for a URL's whatever comes before it; a URL
            // written with backslashes only after a scheme that has them
            // read as slashes, as the cracker does.
            const bool web = EndsWithWebScheme(source.substr(schemeStart, at - schemeStart));
            UrlUserInfo info;
            bool found = ScanUserInfo(source, at, web, info);
            // A backslash that the cracker takes for a slash may have been
            // meant as part of a password: read literally too, whichever
            // reading hides more.
            UrlUserInfo literal;
            if (web && ScanUserInfo(source, at, false, literal)
                && (!found || literal.atSign > info.atSign)) {
                info = literal;
                found = true;
            }
            if (found) {
                if (info.password != std::string_view::npos && info.password >= done
                    && info.password < info.atSign) {
                    masked.append(source.substr(done, info.password - done));
                    masked += "****";
                    done = info.atSign;
                }
                // A URL may follow at once: its "://" may start at the "/"
                // that ended this one's host part.
                at = info.begin;
                schemeStart = at;
                continue;
            }
        }
        const std::size_t length = Cp932CharLength(source.data() + at, source.size() - at);
        at += length;
        if (length != 1 || !IsSchemeChar(c))
            schemeStart = at;
    }
    masked.append(source.substr(done));
    return CString(masked);
}

namespace {

void AppendEscapes(std::string& url, std::string_view bytes)
{
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        url += '%';
        url += "0123456789ABCDEF"[byte >> 4];
        url += "0123456789ABCDEF"[byte & 0xF];
    }
}

} // namespace

CString ProgramUrl(std::string_view bytes, bool mayBeUtf8)
{
    std::string url;
    const bool utf8 = mayBeUtf8 && FormOfUtf8(bytes) != Utf8Form::No;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte != 0 && byte < 0x80) {
            url += bytes[i++];
            continue;
        }
        if (utf8 && byte != 0) {
            std::size_t length = 1;
            while (i + length < bytes.size()
                && (static_cast<unsigned char>(bytes[i + length]) & 0xC0) == 0x80)
                ++length;
            const std::string_view character = bytes.substr(i, length);
            const std::u16string units = Utf8ToUtf16(character);
            unsigned char cp932[2];
            const int count = units.size() == 1 ? Cp932FromUnicode(units[0], cp932) : 0;
            if (count > 0)
                url.append(reinterpret_cast<const char*>(cp932), static_cast<std::size_t>(count));
            else
                AppendEscapes(url, character);
            i += length;
            continue;
        }
        const std::size_t length
            = byte == 0 ? 1 : Cp932CharLength(bytes.data() + i, bytes.size() - i);
        const auto* character = reinterpret_cast<const unsigned char*>(bytes.data() + i);
        if (byte != 0 && (length == 1 || IsCp932TrailByte(character[1]))
            && Cp932ToUnicode(character, length) != 0) {
            url.append(bytes.substr(i, length));
            i += length;
            continue;
        }
        AppendEscapes(url, bytes.substr(i, 1));
        ++i;
    }
    return CString(url);
}
