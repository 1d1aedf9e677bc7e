// Drawing handles and records of the Windows interfaces the system's code
// names (device contexts, brushes, regions, image lists, fonts), with their
// Windows layouts. They are opaque here: nothing draws through them.
#pragma once

#include "platform/WinTypes.h"

QUIBEL_DECLARE_HANDLE(HDC);
QUIBEL_DECLARE_HANDLE(HBRUSH);
QUIBEL_DECLARE_HANDLE(HRGN);
QUIBEL_DECLARE_HANDLE(HFONT);
QUIBEL_DECLARE_HANDLE(HBITMAP);
QUIBEL_DECLARE_HANDLE(HIMAGELIST);

constexpr int LF_FACESIZE = 32;

inline BYTE GetRValue(COLORREF color)
{
    return static_cast<BYTE>(color & 0xFF);
}
inline BYTE GetGValue(COLORREF color)
{
    return static_cast<BYTE>((color >> 8) & 0xFF);
}
inline BYTE GetBValue(COLORREF color)
{
    return static_cast<BYTE>((color >> 16) & 0xFF);
}
// No colour, and the control's own colour.
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

struct LOGFONTW
{
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};

struct TEXTMETRICA
{
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
