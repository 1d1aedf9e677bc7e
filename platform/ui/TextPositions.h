// Positions in a code page 932 text as the Qt text widgets count them: one
// position per character, whatever its number of bytes, and one per line
// break (CR LF, a lone CR or a lone LF), against the byte offsets the
// program's code keeps.
#pragma once

#include <string_view>

// An offset inside a double-byte character or between the CR and LF of a
// line break gives that character's position; an offset past the end gives
// the end, a negative one 0.
int Cp932OffsetToTextPosition(std::string_view text, int offset);
// The byte offset of the character at `position`; a position past the end
// gives the text's length, a negative one 0.
int TextPositionToCp932Offset(std::string_view text, int position);
