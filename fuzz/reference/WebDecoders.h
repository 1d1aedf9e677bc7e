// Reference decoders for the fuzz targets, written step for step from the
// browsers' encoding standard (its handlers, with the queue they prepend
// bytes to), over the standard's indexes as tools/gen_web_charset_tables.py
// writes them to fuzz/reference/: the program's own tables are never read
// here, so a cell they get wrong shows.
#pragma once

#include <string>
#include <string_view>

namespace reference {

// Reads the indexes and labels from the folder once; exits the process
// with a message when a file is missing.
void LoadStandard(const std::string& folder);

// The one place the program reads EUC-JP otherwise on purpose: the IBM
// kanji pages write after 0x8F in the rows 83 and 84, which code page 932
// holds and the standard leaves empty. `lookup` gives them (0 for none).
void KeepEucJpIbmRows(char16_t (*lookup)(int row, int cell));

// The name of the encoding a label names ("windows-1252", "Big5",
// "replacement", ...), as the standard's "get an encoding" gives it:
// blanks at its ends trimmed, letters of either case. Empty for none.
std::string EncodingOfLabel(std::string_view label);

// The bytes decoded whole by the encoding of that name, each error one
// U+FFFD, as UTF-16. Empty for an encoding it does not know.
std::u16string Decode(std::string_view encoding, std::string_view bytes);

} // namespace reference
