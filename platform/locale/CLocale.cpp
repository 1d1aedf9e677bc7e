/*
 * Formats and reads numbers through one shared "C" locale object, made on first use.
 */
#include "platform/locale/CLocale.h"

#include <cstdarg>
#include <cstdlib>

locale_t GetCLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

CString FormatCLocale(const char* format, ...)
{
    locale_t previous = uselocale(GetCLocale());
    va_list args;
    va_start(args, format);
    CString text;
    text.FormatV(format, args);
    va_end(args);
    // Restores the thread's own locale, which uselocale swapped in for the formatting only.
    uselocale(previous);
    return text;
}

double WinAtof(const char* text)
{
    if (!text)
        return 0.0;
    return strtod_l(text, nullptr, GetCLocale());
}
