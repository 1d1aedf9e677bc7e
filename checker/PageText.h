// A fetched page's title and a short plain-text digest of it, taken with
// regular expressions alone (no HTML parser): the title names an entry made
// from a page, the digest becomes an entry's comment.
//
// Both are code page 932 text of the page's text, whatever encoding the page
// is in: a character that code page 932 lacks is written as its best fit
// (é as e) or, where it has none, as a space and counted as lost.
//
// Both are bounded in time: a page on which the expressions would run far
// longer than on an ordinary page of its size gives an empty result and a
// log line. Title and comment fetches take them on their workers, never on
// the window's thread.
#pragma once

#include "model/CheckResult.h"
#include "platform/text/CString.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The page is read in the encoding FindPageCharset finds from it and its
// response `headers` (up to its first zero byte, unless it is UTF-16).
// `lost`, when given, receives how many characters of the result had no
// code page 932 form.

// The text of the first title element (its start tag in any case, with or
// without attributes), its line breaks removed and its ends trimmed; empty
// when there is none.
CString ExtractTitle(std::string_view page, const CString& headers, std::size_t* lost = nullptr);

// At most 200 bytes, never ending inside a double-byte character: the
// page's headings first, then its body text, in which images, tables and
// titled elements stand as their alternative texts.
CString HtmlToText(std::string_view page, const CString& headers, std::size_t* lost = nullptr);

// The title (PAGE_TEXT_TITLE) or digest (PAGE_TEXT_DIGEST) of a fetched
// page, from the result's body and headers; a log line tells of characters
// it lost. Or the whole page to show (PAGE_TEXT_SOURCE): converted to
// Shift_JIS from its detected Japanese encoding, its line feeds CR LF.
CString PageTextOfResult(const CCheckResult& result, std::int32_t kind);

// The log line of a title or digest of the page at `url` that lost
// characters; nothing when none was lost. A text that lost every character
// it had is not blanks: `insteadOfBlank` then says what was done instead
// ("タイトルを変更しませんでした").
void LogLostCharacters(
    std::int32_t kind, std::size_t lost, const CString& url, const char* insteadOfBlank = nullptr);
