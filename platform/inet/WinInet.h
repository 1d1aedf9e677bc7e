// WinINet's sessions, connections and requests for HTTP, HTTPS and FTP, on
// libcurl. Handles are entries of a table: a stale or forged handle fails with
// ERROR_INVALID_HANDLE, a handle of the wrong kind with
// ERROR_INTERNET_INCORRECT_HANDLE_TYPE. Closing a handle closes the handles
// made from it; a call blocked on one of them in another thread returns at
// once with ERROR_INTERNET_OPERATION_CANCELLED, and so does a blocked call of
// a thread that TerminateThread marks.
//
// Every call is synchronous (INTERNET_FLAG_ASYNC is refused):
// - HttpSendRequest returns once the final response's headers have arrived;
//   only they are kept (interim 1xx answers and an authentication round the
//   layer answered itself are dropped). Redirects are never followed.
// - InternetReadFile fills the caller's buffer, or returns less only at the
//   end of the body. The body is fetched as it is read: once a little is
//   buffered the transfer pauses, so closing the request early stops the
//   download. A HEAD request has no body.
// - Credentials (set on the connection or with INTERNET_OPTION_USERNAME and
//   INTERNET_OPTION_PASSWORD) go out only in answer to the server's 401
//   (Basic or Digest), never with the first request.
// - Receive time-outs count from the last byte that arrived: a slow but
//   steady transfer does not time out by them. A transfer (a request with
//   its body, a login, a listing) may be given a limit on its whole time
//   besides (INTERNET_OPTION_TRANSFER_TIME_LIMIT), which a slow steady
//   transfer ends within as long as the limit leaves it time enough.
// - An FTP listing is read only as far as the search asks, and given up
//   past 16 MiB (ERROR_FTP_LISTING_TOO_LONG).
// - Proxies serve HTTP and HTTPS; "<local>" in the bypass list sends hosts
//   without a dot direct. The environment's proxy variables are ignored.
//   A proxy that wants a login for an HTTPS tunnel fails the send with
//   ERROR_INTERNET_PROXY_LOGIN_REQUIRED. FTP always goes direct, in passive
//   mode.
// - TLS verifies the server's chain against the system's certificates.
//   INTERNET_FLAG_IGNORE_CERT_DATE_INVALID and _CN_INVALID forgive an expired
//   certificate or another host name only on requests that carry no
//   credentials.
// - The browser's URL cache does not exist: every look-up misses.
//
// Texts are code page 932 bytes; header lines, names and credentials go to
// the network as they are.
#pragma once

#include "platform/WinTypes.h"
#include "platform/inet/WinInetUrl.h"
#include "platform/time/FileTime.h"

#include <cstddef>
#include <string>

// Access types of InternetOpen. PRECONFIG has no system setting to read here
// and goes direct.
constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_OPEN_TYPE_PROXY = 3;
constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY = 4;

constexpr DWORD INTERNET_SERVICE_FTP = 1;
constexpr DWORD INTERNET_SERVICE_HTTP = 3;

// Flags of InternetOpen, InternetConnect, HttpOpenRequest and
// FtpFindFirstFile. Only SECURE and the two certificate flags change what
// happens: there is no cache, and redirects are never followed.
constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
constexpr DWORD INTERNET_FLAG_ASYNC = 0x10000000;
constexpr DWORD INTERNET_FLAG_PASSIVE = 0x08000000;
constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;
constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000;
constexpr DWORD INTERNET_FLAG_KEEP_CONNECTION = 0x00400000;
constexpr DWORD INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000;
constexpr DWORD INTERNET_FLAG_NO_COOKIES = 0x00080000;
constexpr DWORD INTERNET_FLAG_IGNORE_CERT_DATE_INVALID = 0x00002000;
constexpr DWORD INTERNET_FLAG_IGNORE_CERT_CN_INVALID = 0x00001000;
constexpr DWORD INTERNET_FLAG_NO_UI = 0x00000200;
constexpr DWORD INTERNET_FLAG_PRAGMA_NOCACHE = 0x00000100;

// Options of InternetSetOption. Time-outs are 4-byte values in milliseconds
// (0 and 0xFFFFFFFF: none); a handle takes its parent's values when it is
// made. The user name and password are texts.
constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
constexpr DWORD INTERNET_OPTION_SEND_TIMEOUT = 5;
constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;
constexpr DWORD INTERNET_OPTION_DATA_SEND_TIMEOUT = 7;
constexpr DWORD INTERNET_OPTION_DATA_RECEIVE_TIMEOUT = 8;
constexpr DWORD INTERNET_OPTION_USERNAME = 28;
constexpr DWORD INTERNET_OPTION_PASSWORD = 29;
// Not one of WinINet's: the longest a whole transfer of the handle may take,
// in milliseconds like the time-outs (0 and 0xFFFFFFFF: no limit, the
// default); reached, the call fails with ERROR_INTERNET_TRANSFER_TIME_LIMIT.
constexpr DWORD INTERNET_OPTION_TRANSFER_TIME_LIMIT = 0x10000;

// Header queries of HttpQueryInfo: a level in the low 16 bits, modifiers in
// the high ones.
constexpr DWORD HTTP_QUERY_MIME_VERSION = 0;
constexpr DWORD HTTP_QUERY_CONTENT_TYPE = 1;
constexpr DWORD HTTP_QUERY_CONTENT_TRANSFER_ENCODING = 2;
constexpr DWORD HTTP_QUERY_CONTENT_ID = 3;
constexpr DWORD HTTP_QUERY_CONTENT_DESCRIPTION = 4;
constexpr DWORD HTTP_QUERY_CONTENT_LENGTH = 5;
constexpr DWORD HTTP_QUERY_CONTENT_LANGUAGE = 6;
constexpr DWORD HTTP_QUERY_ALLOW = 7;
constexpr DWORD HTTP_QUERY_PUBLIC = 8;
constexpr DWORD HTTP_QUERY_DATE = 9;
constexpr DWORD HTTP_QUERY_EXPIRES = 10;
constexpr DWORD HTTP_QUERY_LAST_MODIFIED = 11;
constexpr DWORD HTTP_QUERY_MESSAGE_ID = 12;
constexpr DWORD HTTP_QUERY_URI = 13;
constexpr DWORD HTTP_QUERY_DERIVED_FROM = 14;
constexpr DWORD HTTP_QUERY_COST = 15;
constexpr DWORD HTTP_QUERY_LINK = 16;
constexpr DWORD HTTP_QUERY_PRAGMA = 17;
constexpr DWORD HTTP_QUERY_VERSION = 18;
constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
constexpr DWORD HTTP_QUERY_STATUS_TEXT = 20;
constexpr DWORD HTTP_QUERY_RAW_HEADERS = 21;
constexpr DWORD HTTP_QUERY_RAW_HEADERS_CRLF = 22;
constexpr DWORD HTTP_QUERY_CONNECTION = 23;
constexpr DWORD HTTP_QUERY_ACCEPT = 24;
constexpr DWORD HTTP_QUERY_ACCEPT_CHARSET = 25;
constexpr DWORD HTTP_QUERY_ACCEPT_ENCODING = 26;
constexpr DWORD HTTP_QUERY_ACCEPT_LANGUAGE = 27;
constexpr DWORD HTTP_QUERY_AUTHORIZATION = 28;
constexpr DWORD HTTP_QUERY_CONTENT_ENCODING = 29;
constexpr DWORD HTTP_QUERY_FORWARDED = 30;
constexpr DWORD HTTP_QUERY_FROM = 31;
constexpr DWORD HTTP_QUERY_IF_MODIFIED_SINCE = 32;
constexpr DWORD HTTP_QUERY_LOCATION = 33;
constexpr DWORD HTTP_QUERY_ORIG_URI = 34;
constexpr DWORD HTTP_QUERY_REFERER = 35;
constexpr DWORD HTTP_QUERY_RETRY_AFTER = 36;
constexpr DWORD HTTP_QUERY_SERVER = 37;
constexpr DWORD HTTP_QUERY_TITLE = 38;
constexpr DWORD HTTP_QUERY_USER_AGENT = 39;
constexpr DWORD HTTP_QUERY_WWW_AUTHENTICATE = 40;
constexpr DWORD HTTP_QUERY_PROXY_AUTHENTICATE = 41;
constexpr DWORD HTTP_QUERY_ACCEPT_RANGES = 42;
constexpr DWORD HTTP_QUERY_SET_COOKIE = 43;
constexpr DWORD HTTP_QUERY_COOKIE = 44;
constexpr DWORD HTTP_QUERY_REQUEST_METHOD = 45;
constexpr DWORD HTTP_QUERY_REFRESH = 46;
constexpr DWORD HTTP_QUERY_CONTENT_DISPOSITION = 47;
constexpr DWORD HTTP_QUERY_AGE = 48;
constexpr DWORD HTTP_QUERY_CACHE_CONTROL = 49;
constexpr DWORD HTTP_QUERY_CONTENT_BASE = 50;
constexpr DWORD HTTP_QUERY_CONTENT_LOCATION = 51;
constexpr DWORD HTTP_QUERY_CONTENT_MD5 = 52;
constexpr DWORD HTTP_QUERY_CONTENT_RANGE = 53;
constexpr DWORD HTTP_QUERY_ETAG = 54;
constexpr DWORD HTTP_QUERY_HOST = 55;
constexpr DWORD HTTP_QUERY_IF_MATCH = 56;
constexpr DWORD HTTP_QUERY_IF_NONE_MATCH = 57;
constexpr DWORD HTTP_QUERY_IF_RANGE = 58;
constexpr DWORD HTTP_QUERY_IF_UNMODIFIED_SINCE = 59;
constexpr DWORD HTTP_QUERY_MAX_FORWARDS = 60;
constexpr DWORD HTTP_QUERY_PROXY_AUTHORIZATION = 61;
constexpr DWORD HTTP_QUERY_RANGE = 62;
constexpr DWORD HTTP_QUERY_TRANSFER_ENCODING = 63;
constexpr DWORD HTTP_QUERY_UPGRADE = 64;
constexpr DWORD HTTP_QUERY_VARY = 65;
constexpr DWORD HTTP_QUERY_VIA = 66;
constexpr DWORD HTTP_QUERY_WARNING = 67;
constexpr DWORD HTTP_QUERY_EXPECT = 68;
constexpr DWORD HTTP_QUERY_PROXY_CONNECTION = 69;
constexpr DWORD HTTP_QUERY_UNLESS_MODIFIED_SINCE = 70;
// The header named by the text in the buffer on entry.
constexpr DWORD HTTP_QUERY_CUSTOM = 65535;
constexpr DWORD HTTP_QUERY_HEADER_MASK = 0x0000FFFF;
// The value as a DWORD (a 64-bit number with FLAG_NUMBER64) instead of text.
constexpr DWORD HTTP_QUERY_FLAG_NUMBER = 0x20000000;
constexpr DWORD HTTP_QUERY_FLAG_NUMBER64 = 0x08000000;
// Not offered: refused with ERROR_HTTP_INVALID_QUERY_REQUEST.
constexpr DWORD HTTP_QUERY_FLAG_REQUEST_HEADERS = 0x80000000;
constexpr DWORD HTTP_QUERY_FLAG_SYSTEMTIME = 0x40000000;

// WinINet's error numbers (their texts come from FormatMessage).
// ERROR_INTERNET_INVALID_URL and _UNRECOGNIZED_SCHEME are in WinInetUrl.h.
constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
constexpr DWORD ERROR_INTERNET_EXTENDED_ERROR = 12003;
constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr DWORD ERROR_INTERNET_INVALID_OPTION = 12009;
constexpr DWORD ERROR_INTERNET_BAD_OPTION_LENGTH = 12010;
constexpr DWORD ERROR_INTERNET_INCORRECT_PASSWORD = 12014;
constexpr DWORD ERROR_INTERNET_OPERATION_CANCELLED = 12017;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019;
constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
constexpr DWORD ERROR_INTERNET_SEC_CERT_DATE_INVALID = 12037;
constexpr DWORD ERROR_INTERNET_SEC_CERT_CN_INVALID = 12038;
constexpr DWORD ERROR_INTERNET_INVALID_CA = 12045;
constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;
constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
constexpr DWORD ERROR_HTTP_INVALID_HEADER = 12153;
constexpr DWORD ERROR_HTTP_INVALID_QUERY_REQUEST = 12154;
constexpr DWORD ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;
// Not WinINet's: failures of the bounds this layer adds, or that WinINet
// reports otherwise, numbered above WinINet's own so that a caller can tell
// the user what happened.
// A transfer reached its INTERNET_OPTION_TRANSFER_TIME_LIMIT.
constexpr DWORD ERROR_INTERNET_TRANSFER_TIME_LIMIT = 12901;
// An FTP folder listing grew past what a search reads of it.
constexpr DWORD ERROR_FTP_LISTING_TOO_LONG = 12902;
// The proxy answered 407 to the request for a tunnel to an HTTPS server:
// it wants a login of its own, which no request here gives it.
constexpr DWORD ERROR_INTERNET_PROXY_LOGIN_REQUIRED = 12903;
// The answer's headers were longer than this layer reads: a line of more
// than 100 KiB, or header blocks (interim answers and trailers included) of
// more than 256 KiB in all.
constexpr DWORD ERROR_HTTP_HEADER_TOO_LONG = 12904;

// Sessions. `proxy` (INTERNET_OPEN_TYPE_PROXY only) is "host:port";
// `proxyBypass` lists host names, '*' wildcards and "<local>", separated by
// blanks or ';'. The agent is the User-Agent header (none when empty).
HINTERNET InternetOpenA(
    LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass, DWORD flags);
// INTERNET_SERVICE_HTTP does no network work: host and port are kept for the
// requests, with INTERNET_FLAG_SECURE meaning HTTPS. INTERNET_SERVICE_FTP
// connects and logs in (an empty or null user name logs in anonymously), so a
// refused login fails here with ERROR_INTERNET_INCORRECT_PASSWORD.
HINTERNET InternetConnectA(HINTERNET session, LPCSTR serverName, INTERNET_PORT port,
    LPCSTR userName, LPCSTR password, DWORD service, DWORD flags, DWORD_PTR context);
BOOL InternetSetOptionA(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength);
// Closes the handle and every handle made from it.
BOOL InternetCloseHandle(HINTERNET handle);

// Not a WinINet call (WinINet keeps its connections in a pool of the
// process): while an object of this class lives on a thread, the HTTP and
// HTTPS requests sent on that thread leave their connection open when they
// end, with its DNS answer and TLS session, and that thread's next requests
// to the same server (scheme, host and port, through the same proxy or none)
// go over it. Credentials, proxies and time-outs stay the request's own. A
// request that forgives certificate faults meets only the connections and
// TLS sessions of requests that forgive the same, so a request that checks
// never rides on a check that was skipped. Requests of other threads never
// use the connections; they are closed when the object goes (or when the
// last request that used them is closed, if that comes later). Without one,
// a request's connection ends with the request. Objects on one thread nest:
// the outermost holds the connections.
class CInternetConnectionCache
{
public:
    CInternetConnectionCache();
    ~CInternetConnectionCache();
    CInternetConnectionCache(const CInternetConnectionCache&) = delete;
    CInternetConnectionCache& operator=(const CInternetConnectionCache&) = delete;

private:
    bool m_owner = false;
};

// `objectName` is the request target (path and query); a byte that cannot
// stand in a request line (control bytes, blanks, non-ASCII, '#') is sent
// %-escaped, so nothing in it can split the request. A null or empty verb is
// GET; the version is always HTTP/1.1.
HINTERNET HttpOpenRequestA(HINTERNET connection, LPCSTR verb, LPCSTR objectName, LPCSTR version,
    LPCSTR referrer, LPCSTR* acceptTypes, DWORD flags, DWORD_PTR context);
// `headers` holds header lines separated by CR LF (length (DWORD)-1: up to
// its zero); `optional` is the request body. May be sent again on the same
// handle.
BOOL HttpSendRequestA(
    HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID optional, DWORD optionalLength);
// WinINet's buffer rules: text is written with its zero and *bufferLength
// receives its length without it; a null or small buffer fails with
// ERROR_INSUFFICIENT_BUFFER and *bufferLength receives the size needed, zero
// included. `index` (optional) picks the n-th header of that name and is
// advanced on success. A missing header fails with
// ERROR_HTTP_HEADER_NOT_FOUND; a number query on a value that is not a number
// with ERROR_HTTP_INVALID_HEADER.
BOOL HttpQueryInfoA(
    HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index);
BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead);

// An entry of a folder listing. FTP times are those of the listing, taken as
// UTC; entries of a year-less Unix listing get the latest year that does not
// put them in the future.
struct WIN32_FIND_DATAA
{
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

// Finds entries by listing the folder of `searchFile` (LIST, Unix and DOS
// forms) and taking those whose name is its last component; '*' and '?' in
// it are wildcards, an empty last component takes every entry. A path
// starting with '/' is absolute on the server, any other is relative to the
// login folder. Nothing found: ERROR_NO_MORE_FILES; a folder the server
// refuses: ERROR_INTERNET_EXTENDED_ERROR; a listing longer than 16 MiB:
// ERROR_HTTP_INVALID_SERVER_RESPONSE. The listing is read as the entries
// are asked for: each call returns once the next entry wanted has come. A
// connection reads one listing at a time: while the search handle of an
// unfinished listing is open, another search fails with
// ERROR_INTERNET_INCORRECT_HANDLE_STATE.
HINTERNET FtpFindFirstFileA(HINTERNET connection, LPCSTR searchFile, LPWIN32_FIND_DATAA findData,
    DWORD flags, DWORD_PTR context);
BOOL InternetFindNextFileA(HINTERNET find, LPVOID findData);

// The browser's URL cache: no entry is ever found (ERROR_FILE_NOT_FOUND)
// unless a test put one there. A buffer too small for the entry's record
// gives ERROR_INSUFFICIENT_BUFFER with the size needed.
struct INTERNET_CACHE_ENTRY_INFOA
{
    DWORD dwStructSize;
    LPSTR lpszSourceUrlName;
    LPSTR lpszLocalFileName;
    DWORD CacheEntryType;
    DWORD dwUseCount;
    DWORD dwHitRate;
    DWORD dwSizeLow;
    DWORD dwSizeHigh;
    FILETIME LastModifiedTime;
    FILETIME ExpireTime;
    FILETIME LastAccessTime;
    FILETIME LastSyncTime;
    LPSTR lpHeaderInfo;
    DWORD dwHeaderInfoSize;
    LPSTR lpszFileExtension;
    DWORD dwExemptDelta;
};
using LPINTERNET_CACHE_ENTRY_INFOA = INTERNET_CACHE_ENTRY_INFOA*;
using HANDLE_CACHE_STREAM = HANDLE;
HANDLE_CACHE_STREAM RetrieveUrlCacheEntryStreamA(LPCSTR urlName,
    LPINTERNET_CACHE_ENTRY_INFOA entryInfo, LPDWORD entryInfoSize, BOOL randomRead, DWORD reserved);
BOOL ReadUrlCacheEntryStream(
    HANDLE_CACHE_STREAM stream, DWORD location, LPVOID buffer, LPDWORD length, DWORD reserved);
BOOL UnlockUrlCacheEntryStream(HANDLE_CACHE_STREAM stream, DWORD reserved);

inline HINTERNET InternetOpen(
    LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass, DWORD flags)
{
    return InternetOpenA(agent, accessType, proxy, proxyBypass, flags);
}
inline HINTERNET InternetConnect(HINTERNET session, LPCSTR serverName, INTERNET_PORT port,
    LPCSTR userName, LPCSTR password, DWORD service, DWORD flags, DWORD_PTR context)
{
    return InternetConnectA(session, serverName, port, userName, password, service, flags, context);
}
inline BOOL InternetSetOption(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength)
{
    return InternetSetOptionA(handle, option, buffer, bufferLength);
}
inline HINTERNET HttpOpenRequest(HINTERNET connection, LPCSTR verb, LPCSTR objectName,
    LPCSTR version, LPCSTR referrer, LPCSTR* acceptTypes, DWORD flags, DWORD_PTR context)
{
    return HttpOpenRequestA(
        connection, verb, objectName, version, referrer, acceptTypes, flags, context);
}
inline BOOL HttpSendRequest(
    HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID optional, DWORD optionalLength)
{
    return HttpSendRequestA(request, headers, headersLength, optional, optionalLength);
}
inline BOOL HttpQueryInfo(
    HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index)
{
    return HttpQueryInfoA(request, infoLevel, buffer, bufferLength, index);
}
inline HINTERNET FtpFindFirstFile(HINTERNET connection, LPCSTR searchFile,
    LPWIN32_FIND_DATAA findData, DWORD flags, DWORD_PTR context)
{
    return FtpFindFirstFileA(connection, searchFile, findData, flags, context);
}
inline BOOL InternetFindNextFile(HINTERNET find, LPVOID findData)
{
    return InternetFindNextFileA(find, findData);
}
inline HANDLE_CACHE_STREAM RetrieveUrlCacheEntryStream(LPCSTR urlName,
    LPINTERNET_CACHE_ENTRY_INFOA entryInfo, LPDWORD entryInfoSize, BOOL randomRead, DWORD reserved)
{
    return RetrieveUrlCacheEntryStreamA(urlName, entryInfo, entryInfoSize, randomRead, reserved);
}

// Tests: trust the certificates of this PEM file instead of the system's
// (empty: the system's again).
void SetTrustedCertificatesForTesting(const std::string& pemFile);
// Tests: the browser cache, which never holds anything here, holds the bytes
// for the URL (exactly as written) until it is cleared.
void SetUrlCacheEntryForTesting(const std::string& url, const std::string& bytes);
void ClearUrlCacheForTesting();
// Tests: FTP listings are given up past this many bytes instead of 16 MiB.
void SetFtpListingLimitForTesting(std::size_t bytes);
