// Text put into the pages the library writes.
#pragma once

#include <string>

// &, <, > and " as entities, so that a title or an address reads back as
// text and never as markup. Byte-wise: none of the four is ever the second
// byte of a Shift_JIS or EUC-JP character.
std::string EscapeHtml(const std::string& text);
