#include "platform/text/QtText.h"

#include "platform/text/CodePage.h"

QString ToQString(std::string_view text)
{
    // Decoded straight into the string: a label shown is converted once, with
    // one allocation.
    QString result(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    if (!text.empty())
        result.truncate(
            static_cast<qsizetype>(Cp932ToUtf16(text, reinterpret_cast<char16_t*>(result.data()))));
    return result;
}

CString FromQString(const QString& text)
{
    return CString(Utf16ToCp932(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                    static_cast<std::size_t>(text.size()))));
}
