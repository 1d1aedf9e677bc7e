// The value of a response's Content-Type read as a MIME type, as browsers
// read it, for the character set it names.
#pragma once

#include <string>
#include <string_view>

// The "charset" parameter of the MIME type that a Content-Type value gives
// (values joined by commas: the last MIME type, which keeps the charset of
// an earlier one of the same type and subtype); empty when none is given,
// or the value is no MIME type ("charset=koi8-r" alone). A parameter is
// read whole by its name ("xcharset" is not "charset"), and a quoted value
// whose closing quote is missing runs to the end.
std::string CharsetOfContentType(std::string_view value);

// The values of every Content-Type line of a response's headers (one a
// line, the status line first), joined by commas as one value.
std::string ContentTypeOfHeaders(std::string_view headers);
