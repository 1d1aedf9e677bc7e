// A fetched page's title and a short plain-text digest of it, taken with
// regular expressions alone (no HTML parser): the title names an entry made
// from a page, the digest becomes an entry's comment.
//
// Both are bounded in time: a page on which the expressions would run far
// longer than on an ordinary page of its size gives an empty result and a
// log line.
#pragma once

#include "platform/CString.h"

// The text of the first "<title>" element without attributes (any case), its
// line breaks removed and its ends trimmed; empty when there is none. The
// page is read up to its first zero byte.
CString ExtractTitle(const CString& html);

// At most 200 bytes of Shift_JIS text, never ending inside a double-byte
// character: the page's headings first, then its body text, in which
// images, tables and titled elements stand as their alternative texts.
CString HtmlToText(const CString& html);
