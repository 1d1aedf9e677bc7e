// A reference for the fuzz targets: the HTML standard's tokenizer, state for
// state, telling for each character of a page the state that consumes it.
// Of the tree construction it keeps only the switches the start tags of a
// page's body make (script, style, xmp, iframe, noembed, noframes, noscript
// with scripting on, title, textarea, plaintext); foreign content (svg,
// math), select and frameset, which switch otherwise, are not followed, as
// the program's scanner does not follow them either.
#pragma once

#include <string_view>
#include <vector>

namespace reference {

// Who reads a character: the markup's own reader (data, RCDATA, tags,
// comments and the raw text a browser that shows it reads as markup), the
// script engine, the style sheet engine, or no one (text shown as written:
// xmp, plaintext).
enum class TokenizerReader
{
    Markup,
    Script,
    Style,
    Shown,
};

// The reader of each character of the text, carriage returns read as line
// feeds as the standard's preprocessing reads them.
std::vector<TokenizerReader> ReadersOfCharacters(std::u16string_view text);

// Whether the first token a page's tree construction does not pass over (as
// it passes over comments and blanks before the document type) is a
// document type declaration: without one first, a browser shows the page in
// quirks mode.
bool BeginsWithDocumentType(std::u16string_view text);

} // namespace reference
