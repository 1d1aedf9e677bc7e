#include "foundation/UrlUtils.h"

#include "foundation/PathUtils.h"
#include "platform/Mbcs.h"
#include "platform/Numbers.h"
#include "platform/WinInetUrl.h"

#include <cstring>
#include <vector>

namespace {

// The terminating zero included.
constexpr DWORD kUrlBuffer = INTERNET_MAX_URL_LENGTH;

bool IsAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

CString CanonicalizeUrl(const CString& url, DWORD flags)
{
    std::vector<char> buffer(kUrlBuffer);
    DWORD length = kUrlBuffer;
    if (!InternetCanonicalizeUrlA(url, buffer.data(), &length, flags))
        return CString();
    return CString(buffer.data());
}

CString CombineUrl(const CString& baseUrl, const CString& relativeUrl, DWORD flags)
{
    std::vector<char> buffer(kUrlBuffer);
    DWORD length = kUrlBuffer;
    if (!InternetCombineUrlA(baseUrl, relativeUrl, buffer.data(), &length, flags))
        return CString();
    return CString(buffer.data());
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

CString MaskUrlPasswords(const CString& text)
{
    // A password is masked only before an "@": a text without one (as most
    // are: it is asked for each entry a selection passes over) stays as it
    // is.
    if (!std::memchr(text.GetString(), '@', static_cast<std::size_t>(text.GetLength())))
        return text;
    const std::string source = text.Str();
    std::string masked;
    masked.reserve(source.size());
    // Whole characters only: a double-byte character's second byte may be
    // an "@".
    auto next = [&source](std::size_t at) { return at + Cp932CharLength(source, at); };
    std::size_t done = 0;
    std::size_t at = 0;
    while (at < source.size()) {
        if (source.compare(at, 3, "://") != 0) {
            at = next(at);
            continue;
        }
        // The host part as the URL is cracked: up to "/", "?" or "#", with
        // the user information before its last "@" and the password after
        // the first ":" of that. A blank or a quote is part of it, and so is
        // an "@" of the user name.
        const std::size_t authority = at + 3;
        std::size_t end = authority;
        std::size_t atSign = std::string::npos;
        while (end < source.size() && !std::strchr("/?#\r\n", source[end])) {
            if (source[end] == '@')
                atSign = end;
            end = next(end);
        }
        std::size_t colon = std::string::npos;
        for (std::size_t p = authority; atSign != std::string::npos && p < atSign; p = next(p)) {
            if (source[p] == ':') {
                colon = p;
                break;
            }
        }
        if (colon != std::string::npos && colon + 1 < atSign) {
            masked.append(source, done, colon + 1 - done);
            masked += "****";
            done = atSign;
        }
        // A URL may follow at once: its "://" may start at the "/" that
        // ended this one's host part.
        at = authority;
    }
    masked.append(source, done, std::string::npos);
    return CString(masked);
}
