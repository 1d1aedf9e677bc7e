// The encoding of a fetched page or style sheet, for converting it to the
// program's Shift_JIS and, where the text is worked on in another encoding,
// back from that encoding.
#pragma once

#include <string>

// The encoding kind (foundation/TextEncoding.h) of the text: the one it
// names for itself where a browser looks for it (a "charset" in its first
// 1024 bytes: a meta element of a page, the @charset rule of a style sheet)
// when that is Shift_JIS, EUC-JP, ISO-2022-JP or UTF-8 (UTF-8 only when the
// bytes are UTF-8); otherwise UTF-8 when the bytes are UTF-8 through and
// through with a character of three bytes or more; otherwise the detected
// one. ENCODING_UNKNOWN when nothing tells.
int PageEncoding(const std::string& text);
