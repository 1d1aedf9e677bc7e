#include "checker/PageEncoding.h"

#include "foundation/StringUtils.h"
#include "foundation/TextEncoding.h"
#include "platform/Ascii.h"
#include "platform/CodePage.h"

#include <cstddef>

namespace {

// What a browser reads of a page to find its declared encoding.
constexpr std::size_t kDeclarationWindow = 1024;

bool IsNameByte(char c)
{
    return IsAsciiAlpha(c) || IsAsciiDigit(c) || c == '-' || c == '_';
}

// The encoding named by the first "charset" in the window; ENCODING_UNKNOWN
// for none or a name this program cannot read.
int DeclaredEncoding(const std::string& text)
{
    std::string window = text.substr(0, kDeclarationWindow);
    LowerStdString(window);
    const std::size_t at = window.find("charset");
    if (at == std::string::npos)
        return ENCODING_UNKNOWN;
    std::size_t start = at + 7;
    while (start < window.size()
        && (window[start] == ' ' || window[start] == '\t' || window[start] == '='
            || window[start] == '"' || window[start] == '\''))
        ++start;
    std::size_t end = start;
    while (end < window.size() && IsNameByte(window[end]))
        ++end;
    const std::string name = window.substr(start, end - start);
    for (const char* sjis : {"shift_jis", "shift-jis", "sjis", "x-sjis", "windows-31j", "cp932",
             "ms932", "ms_kanji", "csshiftjis"}) {
        if (name == sjis)
            return ENCODING_SHIFTJIS;
    }
    if (name == "euc-jp" || name == "x-euc-jp" || name == "eucjp")
        return ENCODING_EUCJP;
    if (name == "iso-2022-jp" || name == "csiso2022jp")
        return ENCODING_JIS;
    if (name == "utf-8" || name == "utf8")
        return ENCODING_UTF8;
    return ENCODING_UNKNOWN;
}

} // namespace

int PageEncoding(const std::string& text)
{
    // The detector alone weighs UTF-8 hiragana as Shift_JIS pairs, EUC-JP
    // half-width katakana as Shift_JIS kanji and the reverse, and gives up
    // on a UTF-8 character beyond U+FFFF. A page that names UTF-8 is taken
    // at its word whenever its bytes are UTF-8, even with two-byte
    // characters alone (accented letters, signs), which would not tell an
    // undeclared page from Shift_JIS katakana.
    const int declared = DeclaredEncoding(text);
    const Utf8Form utf8 = FormOfUtf8(text);
    if (declared != ENCODING_UNKNOWN && (declared != ENCODING_UTF8 || utf8 != Utf8Form::No))
        return declared;
    // Japanese text in Shift_JIS or EUC-JP practically never reads as
    // strict UTF-8 with a character of three bytes or more; two-byte
    // sequences alone prove little, since a pair of Shift_JIS half-width
    // katakana can form one.
    if (utf8 == Utf8Form::WithWideCharacters)
        return ENCODING_UTF8;
    return DetectEncodingKind(text);
}
