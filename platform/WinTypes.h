// Windows types and constants with their Windows sizes and values. The
// system's code is written against these; on Linux LONG stays 32-bit and the
// message parameters stay pointer-sized.
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using COLORREF = DWORD;
using WCHAR = char16_t;
using CHAR = char;
using TCHAR = char;
using LPSTR = char*;
using LPCSTR = const char*;
using LPTSTR = char*;
using LPCTSTR = const char*;
using LPWSTR = char16_t*;
using LPCWSTR = const char16_t*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPBOOL = BOOL*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

constexpr int MAX_PATH = 260;

// Keeps bits 0-15 of a pointer-sized value: 0x12345678 gives 0x5678.
inline WORD LOWORD(DWORD_PTR value) { return static_cast<WORD>(value & 0xFFFF); }
// Keeps bits 16-31: 0x12345678 gives 0x1234, and bits above 31 are dropped.
inline WORD HIWORD(DWORD_PTR value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
inline BYTE LOBYTE(DWORD_PTR value) { return static_cast<BYTE>(value & 0xFF); }
inline BYTE HIBYTE(DWORD_PTR value) { return static_cast<BYTE>((value >> 8) & 0xFF); }
// MAKELONG(0x5678, 0x1234) gives 0x12345678.
inline DWORD MAKELONG(WORD low, WORD high) { return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16); }
// MAKEWORD(0x34, 0x12) gives 0x1234.
inline WORD MAKEWORD(BYTE low, BYTE high) { return static_cast<WORD>(low | (high << 8)); }
// Red goes in the low byte: RGB(0x11, 0x22, 0x33) gives 0x00332211.
inline COLORREF RGB(BYTE r, BYTE g, BYTE b) { return r | (g << 8) | (static_cast<DWORD>(b) << 16); }

struct POINT
{
    LONG x;
    LONG y;
};

struct SIZE
{
    LONG cx;
    LONG cy;
};

struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

using LPRECT = RECT*;
using LPCRECT = const RECT*;

// The class library's rectangle: a RECT with the helpers the system uses.
class CRect : public RECT
{
public:
    // All zero, which is both empty and null.
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}
    CRect(const RECT& rc) : RECT(rc) {}

    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
    // Integer division truncates toward zero: left 0, right 5 gives x 2; left -5, right 0 gives x
    // -2.
    POINT CenterPoint() const { return POINT{(left + right) / 2, (top + bottom) / 2}; }
    // A zero or negative width or height is empty: left 10, right 10 is empty.
    BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
    // True only when all four are zero: (5, 5, 5, 5) is empty but not null.
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    BOOL PtInRect(POINT pt) const
    {
        // Right and bottom lie outside: (0, 0, 10, 10) holds (9, 9) but not (10, 0).
        return pt.x >= left && pt.x < right && pt.y >= top && pt.y < bottom;
    }
    void SetRect(LONG l, LONG t, LONG r, LONG b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void OffsetRect(LONG dx, LONG dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    // Compares with any RECT, not only a CRect.
    bool operator==(const RECT& other) const
    {
        return left == other.left && top == other.top && right == other.right
            && bottom == other.bottom;
    }
    bool operator!=(const RECT& other) const { return !(*this == other); }
    // Lets a CRect pass where the calls take a RECT pointer.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};

// Message box styles and answers.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
// Picks the button set from a style: (MB_YESNO | MB_ICONQUESTION) & MB_TYPEMASK is MB_YESNO.
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONHAND = 0x00000010;
// MB_ICONERROR and MB_ICONSTOP are other names for MB_ICONHAND, so a style can't tell them apart.
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
// Picks the icon from a style, as MB_DEFMASK picks the default button.
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFMASK = 0x00000F00;
// Zero, like MB_OK and MB_DEFBUTTON1, so a style without these bits means them.
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

// The answers of a message box, one for each button.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Code pages and conversion flags.
constexpr UINT CP_ACP = 0;
// CodePage.h treats 0, 1 and 3 as code page 932, so all three convert like CP_SHIFTJIS.
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_SHIFTJIS = 932;
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_PRECOMPOSED = 0x00000001;
constexpr DWORD MB_COMPOSITE = 0x00000002;
constexpr DWORD MB_USEGLYPHCHARS = 0x00000004;
// In the Windows calls, makes MultiByteToWideChar fail on undefined input instead of replacing it.
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;

constexpr DWORD WC_COMPOSITECHECK = 0x00000200;
constexpr DWORD WC_DISCARDNS = 0x00000010;
constexpr DWORD WC_SEPCHARS = 0x00000020;
constexpr DWORD WC_DEFAULTCHAR = 0x00000040;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

// Handles are opaque values looked up in tables of the platform library, never
// pointers to live objects, so a stale or forged handle fails safely.
#define QUIBEL_DECLARE_HANDLE(name) \
    struct name##__                 \
    {                               \
        int unused;                 \
    };                              \
    using name = name##__*

// Each handle type is a distinct pointer type, so passing an HMENU where an HWND is expected fails
// to compile.
QUIBEL_DECLARE_HANDLE(HWND);
QUIBEL_DECLARE_HANDLE(HMENU);
QUIBEL_DECLARE_HANDLE(HICON);
QUIBEL_DECLARE_HANDLE(HKEY);
QUIBEL_DECLARE_HANDLE(HINSTANCE);
using HMODULE = HINSTANCE;
using HANDLE = void*;
using HGLOBAL = HANDLE;
using HINTERNET = void*;
