/*
 * Turns the font names used in the design into one of two Noto CJK families. A face matching an
 * entry of kFixedFaces with CompareNoCase gets the monospaced family; any other name gets the UI
 * family. MapDesignFont and FontFromLogFont both choose the family through MappedFontFamily, then
 * set size and style.
 */
#include "platform/ui/Fonts.h"

#include "platform/text/CodePage.h"
#include "platform/text/QtText.h"

namespace {

const char* const kUiFamily = "Noto Sans CJK JP";
const char* const kFixedFamily = "Noto Sans Mono CJK JP";

// The fixed-pitch faces of the design's era; every other face is the UI font.
const char* const kFixedFaces[] = {
    "ＭＳ ゴシック",
    "ＭＳ 明朝",
    "MS Gothic",
    "MS Mincho",
    "Courier",
    "Courier New",
    "Terminal",
    "FixedSys",
    "Lucida Console",
};

} // namespace

QString MappedFontFamily(const char* face)
{
    CString name(face);
    for (const char* fixed : kFixedFaces) {
        if (name.CompareNoCase(fixed) == 0)
            return QString::fromLatin1(kFixedFamily);
    }
    return QString::fromLatin1(kUiFamily);
}

QFont MapDesignFont(const char* face, int pointSize)
{
    QFont font(MappedFontFamily(face));
    if (pointSize > 0)
        font.setPointSize(pointSize);
    return font;
}

QFont FontFromLogFont(const LOGFONTW& logFont)
{
    std::u16string faceName;
    // Copies up to the first null; a name that fills the whole array is taken whole.
    for (WCHAR ch : logFont.lfFaceName) {
        if (ch == 0)
            break;
        faceName.push_back(ch);
    }
    QFont font(MappedFontFamily(Utf16ToCp932(faceName).c_str()));
    // A height of 0 keeps Qt's default size; -12 and 12 both become 12 pixels.
    if (logFont.lfHeight != 0)
        font.setPixelSize(logFont.lfHeight < 0 ? -logFont.lfHeight : logFont.lfHeight);
    // A weight of 0 leaves Qt's weight; 700 or more is bold, so 600 stays normal.
    if (logFont.lfWeight > 0)
        font.setWeight(logFont.lfWeight >= FW_BOLD ? QFont::Bold : QFont::Normal);
    font.setItalic(logFont.lfItalic != 0);
    font.setUnderline(logFont.lfUnderline != 0);
    font.setStrikeOut(logFont.lfStrikeOut != 0);
    return font;
}
