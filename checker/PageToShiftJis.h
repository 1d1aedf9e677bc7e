// A saved page or style sheet converted to the program's Shift_JIS from the
// encoding it was fetched in. A character that Shift_JIS cannot hold is kept
// whole as a reference the saved page still shows, in the form the reader of
// its place resolves (CMarkupScanner): a numeric character reference in
// markup (&#x1F600;), the escape of its own language in the content of a
// script (\uD83D\uDE00, or \u{1F600} where it may be part of a name) or a
// style sheet (\1F600 ), never a look-alike; only in text a browser shows as
// written ("xmp", "plaintext"), where nothing resolves, it is its best fit or
// a "?".
//
// The conversion goes through the page a piece at a time and writes into
// memory sized once, so that it needs little more than the page and its
// converted form, and it stops as soon as the converted form would pass its
// limit, or as soon as the thread is asked to stop.
#pragma once

#include "checker/PageEncoding.h"

#include <cstddef>
#include <string>

enum class PageConversion
{
    // The page was Shift_JIS (or ASCII, or of no encoding anything tells)
    // and stays as it is.
    Unchanged,
    Converted,
    // Its converted form would pass the limit; the text is left as it was.
    TooLarge,
    // The thread's stop (CSearchStop) came first; the text is left as it
    // was.
    Stopped,
};

// Converts `text`, fetched in `charset`, in place. A style sheet is read by
// the style sheet engine throughout; a page by the markup's reader except
// the content of its script and style elements.
PageConversion ConvertPageToShiftJis(
    std::string& text, const PageCharset& charset, bool styleSheet, std::size_t limit);
