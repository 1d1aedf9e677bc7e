/*
 * Canonicalises a URL and splits it into parts with WinINet, composes the URL of its folder from
 * those parts, and compares the origins of two URLs. Crack fills the public fields and sets valid.
 * Build reads the fields whatever valid says, while IsSameOrigin checks valid on both records.
 */
#include "foundation/UrlParts.h"

#include "foundation/UrlUtils.h"
#include "platform/text/Ascii.h"

#include <vector>

CUrlParts::CUrlParts() = default;

CUrlParts::CUrlParts(const CString& text, UrlEscapes escapes, UrlLength length)
    : url(text)
{
    valid = Crack(escapes, length);
}

BOOL CUrlParts::Crack(UrlEscapes escapes, UrlLength length)
{
    // valid drops first, so a record that cracked before reads as invalid after any failed Crack,
    // though fields filled earlier keep their values.
    valid = FALSE;
    if (url.IsEmpty())
        return FALSE;
    CString canonical = CanonicalizeUrl(url,
        ICU_NO_ENCODE | (escapes == UrlEscapes::Decoded ? ICU_DECODE : 0) | ICU_NO_META
            | ICU_ENCODE_SPACES_ONLY | ICU_BROWSER_MODE,
        length);
    if (canonical.IsEmpty())
        return FALSE;

    // The canonical text's length plus its zero gives each component buffer room for the whole
    // URL.
    const std::size_t size = static_cast<std::size_t>(canonical.GetLength()) + 1;
    std::vector<char> schemeBuffer(size), hostBuffer(size), userBuffer(size), passwordBuffer(size),
        pathBuffer(size), extraBuffer(size);
    URL_COMPONENTSA components {};
    components.dwStructSize = sizeof components;
    components.lpszScheme = schemeBuffer.data();
    components.dwSchemeLength = static_cast<DWORD>(size);
    components.lpszHostName = hostBuffer.data();
    components.dwHostNameLength = static_cast<DWORD>(size);
    components.lpszUserName = userBuffer.data();
    components.dwUserNameLength = static_cast<DWORD>(size);
    components.lpszPassword = passwordBuffer.data();
    components.dwPasswordLength = static_cast<DWORD>(size);
    components.lpszUrlPath = pathBuffer.data();
    components.dwUrlPathLength = static_cast<DWORD>(size);
    components.lpszExtraInfo = extraBuffer.data();
    components.dwExtraInfoLength = static_cast<DWORD>(size);
    // The vectors start zeroed, so a part the URL lacks reads back as empty.
    if (!InternetCrackUrlA(canonical, 0, 0, &components))
        return FALSE;

    scheme = schemeBuffer.data();
    hostName = hostBuffer.data();
    userName = userBuffer.data();
    password = passwordBuffer.data();
    urlPath = pathBuffer.data();
    extraInfo = extraBuffer.data();
    port = components.nPort;
    schemeNumber = components.nScheme;
    // Other schemes pass without a host.
    const bool needsHost = schemeNumber == INTERNET_SCHEME_FTP
        || schemeNumber == INTERNET_SCHEME_HTTP || schemeNumber == INTERNET_SCHEME_HTTPS;
    if (needsHost && hostName.IsEmpty())
        return FALSE;
    valid = TRUE;
    return TRUE;
}

CString CUrlParts::Build() const
{
    CString folder = urlPath;
    // For the path "/a/b.html" slash is 2 and the folder becomes "/a/". "/a/" already ends in its
    // slash and stays as it is, and a path without "/" stays whole.
    int slash = folder.ReverseFind('/');
    if (slash >= 0 && slash != folder.GetLength() - 1)
        folder = folder.Left(slash + 1);

    // Empty fields go in as null pointers, so WinINet leaves that part out rather than writing an
    // empty one.
    auto value = [](const CString& text) {
        return text.IsEmpty() ? nullptr : const_cast<LPSTR>(text.GetString());
    };
    URL_COMPONENTSA components {};
    components.dwStructSize = sizeof components;
    components.lpszScheme = value(scheme);
    components.nScheme = schemeNumber;
    components.lpszHostName = value(hostName);
    components.nPort = port;
    components.lpszUserName = value(userName);
    components.lpszPassword = value(password);
    components.lpszUrlPath = value(folder);

    DWORD length = 0;
    // The first call, with no buffer, is expected to fail and report the needed size in length. A
    // success or a zero length leaves nothing to compose.
    if (InternetCreateUrlA(&components, 0, nullptr, &length) || length == 0)
        return CString();
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    // One byte more than asked for leaves room for the terminating zero, whether or not length
    // counted it.
    DWORD capacity = length + 1;
    if (!InternetCreateUrlA(&components, 0, buffer.data(), &capacity))
        return CString();
    return CString(buffer.data());
}

BOOL IsSameOrigin(const CUrlParts& a, const CUrlParts& b)
{
    // User name, password and path take no part. Both the scheme number and the scheme text must
    // match.
    return a.valid && b.valid && a.schemeNumber == b.schemeNumber
        && AsciiEqualNoCase(a.scheme.Str(), b.scheme.Str()) && a.port == b.port
        && AsciiEqualNoCase(a.hostName.Str(), b.hostName.Str());
}

BOOL IsSameOrigin(const CString& a, const CString& b)
{
    // Each text is cracked with decoded escapes and WinINet's length limit, so a URL too long for
    // WinINet is never of the same origin.
    return IsSameOrigin(CUrlParts(a), CUrlParts(b));
}
