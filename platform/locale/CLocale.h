// Number texts in the "C" locale whatever locale the calling thread or the
// process has set: stored settings and files always use '.' as the decimal
// point, so they read back the same under every user locale.
#pragma once

#include "platform/text/CString.h"

#include <locale.h>

// The "C" locale object, for the C library's calls that take a locale.
locale_t GetCLocale();
// printf-style formatting in the "C" locale.
CString FormatCLocale(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The C library's atof in the "C" locale: leading white space, a decimal or
// hexadecimal number up to the first other character; 0.0 when there is none.
double WinAtof(const char* text);
