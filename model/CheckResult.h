// The outcome of checking or fetching one URL. A worker fills it, the result
// travels to the user-interface thread, is copied for the run's listeners and
// applied to the bookmark node (ApplyCheckResult).
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <cstdint>
#include <vector>

// Result codes.
constexpr std::int32_t RESULT_OK = 0;
constexpr std::int32_t RESULT_ERRORUNKNOWN = 1;
constexpr std::int32_t RESULT_ERRORTIMEOUT = 2;
constexpr std::int32_t RESULT_ERRORBADURL = 3;
constexpr std::int32_t RESULT_ERRORUNKNOWNSERVICE = 4;
constexpr std::int32_t RESULT_ERRORSAVE = 5;

// Request kinds.
constexpr std::int32_t REQUEST_NONE = 0;
constexpr std::int32_t REQUEST_LOCAL = 1;
constexpr std::int32_t REQUEST_FTP = 2;
constexpr std::int32_t REQUEST_HEAD = 3;
constexpr std::int32_t REQUEST_GET = 4;
constexpr std::int32_t REQUEST_POST = 5;

// The message of a regular-expression judgement whose search failed; it is
// never kept as the node's matched text.
constexpr const char REGEX_SEARCH_FAILED_MESSAGE[] = "正規表現検索に失敗しました";

// A value type: copying copies every field, the body bytes included.
struct CCheckResult
{
    // The URL of the request.
    CString url;
    // The last redirect target after a chain of redirects; empty otherwise.
    CString finalUrl;
    // Where a permanent move of the chain's leading run led when that
    // address, though followed, is too long to keep as an entry's; empty
    // otherwise.
    CString unkeptFinalUrl;
    std::int32_t requestKind = REQUEST_NONE;
    std::int32_t resultCode = RESULT_ERRORUNKNOWN;
    // Seconds since 1970: first the time the source reports, then the update
    // time the judgement decided; 0 when unknown.
    std::int32_t time = 0;
    // Content length, or the body bytes read, or the file size.
    std::int32_t size = 0;
    // The network error's text, the text the regular expression found, or
    // REGEX_SEARCH_FAILED_MESSAGE.
    CString message;
    // The response's status code; 200 for a successful FTP or file check.
    std::int32_t httpStatus = 0;
    // The response's location header.
    CString location;
    // The raw response headers, lines ended by CR LF.
    CString headers;
    // The response body (read for GET only).
    std::vector<BYTE> body;
    // The page's title or digest, when the run asked its workers for it;
    // empty when the page has none.
    CString pageText;
    // The number of items in the run's queue when the driver passed the
    // result to the listeners.
    std::int32_t itemCount = 0;
};

// "RESULT_OK", "REQUEST_HEAD", ...: the names diagnostics print; the number in
// decimal for a value outside the list.
CString GetResultCodeName(std::int32_t code);
CString GetRequestKindName(std::int32_t kind);

// Tests on an HTTP status code.
bool IsSuccessStatus(std::int32_t status);
bool IsMovedPermanentlyStatus(std::int32_t status);
bool IsMovedTemporarilyStatus(std::int32_t status);
bool IsNotModifiedStatus(std::int32_t status);
bool IsRequestTimeoutStatus(std::int32_t status);
