/*
 * Converts between code page 932 text and QString through UTF-16, with CodePage.h's replacements
 * for undefined characters.
 */
#include "platform/QtText.h"

#include "platform/CodePage.h"

QString ToQString(std::string_view text)
{
    std::u16string wide = Cp932ToUtf16(text);
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

CString FromQString(const QString& text)
{
    return CString(Utf16ToCp932(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                    static_cast<std::size_t>(text.size()))));
}
