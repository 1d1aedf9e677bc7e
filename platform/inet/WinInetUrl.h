// The URL functions of WinINet in our own code: canonicalising, combining,
// cracking into parts and creating from parts, with WinINet's flags, scheme
// numbers, default ports and buffer rules. Texts are code page 932 bytes and
// are treated byte by byte.
#pragma once

#include "platform/WinTypes.h"

using INTERNET_PORT = WORD;

enum INTERNET_SCHEME : int
{
    INTERNET_SCHEME_PARTIAL = -2,
    INTERNET_SCHEME_UNKNOWN = -1,
    INTERNET_SCHEME_DEFAULT = 0,
    INTERNET_SCHEME_FTP = 1,
    INTERNET_SCHEME_GOPHER = 2,
    INTERNET_SCHEME_HTTP = 3,
    INTERNET_SCHEME_HTTPS = 4,
    INTERNET_SCHEME_FILE = 5,
    INTERNET_SCHEME_NEWS = 6,
    INTERNET_SCHEME_MAILTO = 7,
    INTERNET_SCHEME_SOCKS = 8,
    INTERNET_SCHEME_JAVASCRIPT = 9,
    INTERNET_SCHEME_VBSCRIPT = 10,
    INTERNET_SCHEME_RES = 11,
    INTERNET_SCHEME_FIRST = INTERNET_SCHEME_FTP,
    INTERNET_SCHEME_LAST = INTERNET_SCHEME_RES,
};

constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;
constexpr INTERNET_PORT INTERNET_DEFAULT_FTP_PORT = 21;
constexpr INTERNET_PORT INTERNET_DEFAULT_GOPHER_PORT = 70;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

constexpr DWORD INTERNET_MAX_HOST_NAME_LENGTH = 256;
constexpr DWORD INTERNET_MAX_USER_NAME_LENGTH = 128;
constexpr DWORD INTERNET_MAX_PASSWORD_LENGTH = 128;
constexpr DWORD INTERNET_MAX_PORT_NUMBER_LENGTH = 5;
constexpr DWORD INTERNET_MAX_PORT_NUMBER_VALUE = 65535;
constexpr DWORD INTERNET_MAX_PATH_LENGTH = 2048;
constexpr DWORD INTERNET_MAX_SCHEME_LENGTH = 32;
// sizeof("://"), as WinINet counts it: 2084.
constexpr DWORD INTERNET_MAX_URL_LENGTH = INTERNET_MAX_SCHEME_LENGTH + 4 + INTERNET_MAX_PATH_LENGTH;

// Canonicalising and combining: by default unsafe bytes are escaped and "."
// and ".." path segments resolved.
constexpr DWORD ICU_ESCAPE = 0x80000000; // crack: decode; create: escape
constexpr DWORD ICU_USERNAME = 0x40000000; // create: ignored (no logged-on user names)
constexpr DWORD ICU_NO_ENCODE = 0x20000000; // escape nothing
constexpr DWORD ICU_DECODE = 0x10000000; // turn %XX escapes into bytes
constexpr DWORD ICU_NO_META = 0x08000000; // keep "." and ".." segments
constexpr DWORD ICU_ENCODE_SPACES_ONLY = 0x04000000;
constexpr DWORD ICU_BROWSER_MODE = 0x02000000; // leave "?query#fragment" as it is
constexpr DWORD ICU_ENCODE_PERCENT = 0x00001000;

constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
constexpr DWORD ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;

// Each part is either copied into the caller's buffer (pointer and buffer
// length given) or pointed at inside the cracked text (null pointer and a
// non-zero length), or left out (null pointer and length 0). The extra
// information is the "?query#fragment" part.
struct URL_COMPONENTSA
{
    DWORD dwStructSize;
    LPSTR lpszScheme;
    DWORD dwSchemeLength;
    INTERNET_SCHEME nScheme;
    LPSTR lpszHostName;
    DWORD dwHostNameLength;
    INTERNET_PORT nPort;
    LPSTR lpszUserName;
    DWORD dwUserNameLength;
    LPSTR lpszPassword;
    DWORD dwPasswordLength;
    LPSTR lpszUrlPath;
    DWORD dwUrlPathLength;
    LPSTR lpszExtraInfo;
    DWORD dwExtraInfoLength;
};
using URL_COMPONENTS = URL_COMPONENTSA;
using LPURL_COMPONENTSA = URL_COMPONENTSA*;
using LPURL_COMPONENTS = URL_COMPONENTSA*;

// Buffer rules of all four: on success *length receives the length written
// without the terminating zero; when the buffer is too small the call fails
// with ERROR_INSUFFICIENT_BUFFER and *length receives the size needed,
// terminating zero included. A URL that decodes to a control character
// (below 0x20 or 0x7F) fails with ERROR_INTERNET_INVALID_URL, so no part can
// be cut short by a NUL or carry a line break into a request.
BOOL InternetCanonicalizeUrlA(LPCSTR url, LPSTR buffer, LPDWORD bufferLength, DWORD flags);
BOOL InternetCombineUrlA(
    LPCSTR baseUrl, LPCSTR relativeUrl, LPSTR buffer, LPDWORD bufferLength, DWORD flags);
// urlLength 0: the URL ends at its terminating zero. Flags: ICU_DECODE or
// ICU_ESCAPE decode the user name, password and path (buffers only).
BOOL InternetCrackUrlA(LPCSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTSA components);
// A part's length 0 means that its text ends at its terminating zero. The
// scheme text wins over the scheme number; the port is written when it is not
// the scheme's default. Flags: ICU_ESCAPE escapes unsafe bytes of the path
// and the extra information.
BOOL InternetCreateUrlA(LPURL_COMPONENTSA components, DWORD flags, LPSTR url, LPDWORD urlLength);

inline BOOL InternetCanonicalizeUrl(LPCSTR url, LPSTR buffer, LPDWORD bufferLength, DWORD flags)
{
    return InternetCanonicalizeUrlA(url, buffer, bufferLength, flags);
}
inline BOOL InternetCombineUrl(
    LPCSTR baseUrl, LPCSTR relativeUrl, LPSTR buffer, LPDWORD bufferLength, DWORD flags)
{
    return InternetCombineUrlA(baseUrl, relativeUrl, buffer, bufferLength, flags);
}
inline BOOL InternetCrackUrl(LPCSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTSA components)
{
    return InternetCrackUrlA(url, urlLength, flags, components);
}
inline BOOL InternetCreateUrl(
    LPURL_COMPONENTSA components, DWORD flags, LPSTR url, LPDWORD urlLength)
{
    return InternetCreateUrlA(components, flags, url, urlLength);
}
