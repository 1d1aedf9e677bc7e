// Text put into the pages the library writes.
#pragma once

#include <string>

// &, <, > and " as entities, so that a title or an address reads back as
// text and never as markup. Byte-wise: none of the four is ever the second
// byte of a Shift_JIS or EUC-JP character.
std::string EscapeHtml(const std::string& text);

// Only what would break the markup around the text, so that the text reads
// back as written and stays as readable as it can: '<' in element text, '"'
// in a quoted attribute value, and an '&' that begins what an HTML reader
// may take for a character reference ("&lt;", "&#39;", "&nbsp;", in text
// also "&copy 2020"). Every other '&' ("R & D", a query's "a=1&b=2") stays
// as it is.
std::string EscapeMarkupInText(const std::string& text);
std::string EscapeMarkupInAttribute(const std::string& text);
