// Colours as the system stores them (COLORREF, 0x00BBGGRR) and as Qt
// paints them.
#pragma once

#include "platform/WinTypes.h"
#include "platform/window/WinGdiTypes.h"

#include <QColor>

inline QColor ToQColor(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

inline COLORREF FromQColor(const QColor& color)
{
    return RGB(static_cast<BYTE>(color.red()), static_cast<BYTE>(color.green()),
        static_cast<BYTE>(color.blue()));
}
