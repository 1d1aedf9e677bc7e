// The page a browser copied, from the clipboard's "HTML Format" block: a
// header of "Name:value" lines with byte offsets, then the HTML. The texts
// come as the block holds them (UTF-8); converting them is the caller's
// business.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

// TRUE when the clipboard holds "HTML Format" with both a source URL and
// HTML; FALSE otherwise, with what was found (both empty when the clipboard
// stays busy or holds no such block).
BOOL ReadHtmlClipboard(CString& url, CString& html);
// The value of the "SourceURL:" header; "" when there is none.
CString GetHtmlSourceURL(const CString& text);
// The text from the byte offset of the "StartHTML:" header to the end; ""
// when the header is missing or its offset lies outside the text.
CString GetHtmlFromStartHTML(const CString& text);
