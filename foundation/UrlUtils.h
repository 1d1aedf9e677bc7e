// URL texts of bookmarks and fetched pages: canonicalising and combining,
// fragments, percent escapes, folder URLs, file URLs of local paths and
// relative links between http(s) URLs.
#pragma once

#include "foundation/UrlParts.h"
#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <cstddef>
#include <string_view>

// Through WinINet's rules (ICU_* flags) into 2084 bytes (of any length with
// UrlLength::Any); empty when that fails or the result is longer.
CString CanonicalizeUrl(const CString& url, DWORD flags, UrlLength length = UrlLength::WinInet);
CString CombineUrl(const CString& baseUrl, const CString& relativeUrl, DWORD flags,
    UrlLength length = UrlLength::WinInet);

// The URL up to its last "#"; unchanged without one.
CString RemoveUrlFragment(const CString& url);
// ASCII letters and digits stay, a space becomes "+", every other byte "%XX".
CString UrlEncode(const CString& text);
// "%XX" escapes become bytes (a zero byte is dropped); "+" stays.
CString UrlDecode(const CString& text);

// The folder URL of the URL (see CUrlParts::Build); empty when it does not crack.
CString CanonicalizeUrlText(const CString& url);
// "file://" followed by the absolute path unchanged ("/a/b" gives
// "file:///a/b"); a relative path gets "file:///" in front; empty for "".
CString PathToFileUrl(const CString& path);
// TRUE for "http://" or "https://" (case-sensitive) followed by something;
// `rest` is the URL from the "/" before the host on.
BOOL IsHttpUrl(const CString& url, CString& rest);
// The link from the folder URL `baseUrl` (ending in "/") to `targetUrl`, both
// http(s), with ".." steps where needed; a target ending in "/" means its
// "index.html". Empty when either URL does not qualify.
CString MakeRelativeUrl(const CString& baseUrl, const CString& targetUrl);
// Where the user information of a URL lies, as the URL cracker reads it:
// `begin` is the first byte after "scheme://" (or a web scheme's ":\\"),
// `atSign` the "@" that ends it, `password` the first byte after the ":"
// of "user:password" (npos without one).
struct UrlUserInfo
{
    std::size_t begin = 0;
    std::size_t password = 0;
    std::size_t atSign = 0;
};
// FALSE when the URL holds no user information for the cracker.
bool FindUrlUserInfo(const CString& url, UrlUserInfo& info);
// The URL without the user name and password of its server part, as the
// log names a page.
CString RemoveUrlCredentials(const CString& url);
// The text with the password of every URL in it ("scheme://user:password@")
// replaced by "****", for texts that are shown or logged: a bookmark's URL
// may carry its credentials. Each URL is read as the cracker reads it.
CString MaskUrlPasswords(const CString& text);

// A URL another program wrote, as the program keeps it: bytes of code page
// 932, or with `mayBeUtf8` UTF-8 where they read as UTF-8 (as a Linux
// program writes them).
// A character code page 932 lacks, a byte that is a character of neither
// set and a zero byte are written as the escapes of their bytes (a
// character's UTF-8 bytes), as a browser sends them: the address keeps
// every byte, and the program's text stays whole characters.
CString ProgramUrl(std::string_view bytes, bool mayBeUtf8);
