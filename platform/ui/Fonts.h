// The fonts the program's design names become the Noto CJK fonts at the same
// size: the proportional faces ("ＭＳ Ｐゴシック", "MS UI Gothic", "Tahoma",
// "Arial", ...) the UI font, the fixed-pitch faces ("ＭＳ ゴシック",
// "Courier New", ...) its monospaced form, so columns of text still line up.
#pragma once

#include "platform/window/WinGdiTypes.h"

#include <QFont>

// `face` in code page 932; a size of 0 or less keeps Qt's default size.
QFont MapDesignFont(const char* face, int pointSize);
// The font of a LOGFONT: a negative height is the character height in
// pixels, a positive one the cell height; weight, italic, underline and
// strike-out carry over.
QFont FontFromLogFont(const LOGFONTW& logFont);
// The family a face maps to.
QString MappedFontFamily(const char* face);

constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
