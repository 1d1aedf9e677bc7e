// The one crossing between the program's code page 932 texts and Qt's UTF-16.
// A plain narrow literal holds code page 932 bytes: it must never reach
// QString::fromUtf8, QLatin1String or tr().
#pragma once

#include "platform/text/CString.h"

#include <QString>

#include <string_view>

QString ToQString(std::string_view text);
inline QString ToQString(const char* text) { return ToQString(std::string_view(text ? text : "")); }
inline QString ToQString(const CString& text) { return ToQString(std::string_view(text.Str())); }
CString FromQString(const QString& text);
