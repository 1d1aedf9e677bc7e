// The visual-styles library bound at run time, one function at a time, so
// that the program runs unchanged where the library or a function is
// missing. Each member looks its function up at every call and gives a fixed
// fallback when it is missing. Linux has no such library: every member gives
// its fallback and callers draw the plain way.
#pragma once

#include "platform/WinTypes.h"
#include "platform/errors/WinResult.h"
#include "platform/window/WinGdiTypes.h"

using HTHEME = HANDLE;

enum THEMESIZE
{
    TS_MIN,
    TS_TRUE,
    TS_DRAW
};
enum PROPERTYORIGIN
{
    PO_STATE,
    PO_PART,
    PO_CLASS,
    PO_GLOBAL,
    PO_NOTFOUND
};

struct MARGINS
{
    int cxLeftWidth;
    int cxRightWidth;
    int cyTopHeight;
    int cyBottomHeight;
};

constexpr int MAX_INTLIST_COUNT = 10;

struct INTLIST
{
    int iValueCount;
    int iValues[MAX_INTLIST_COUNT];
};

struct DLLVERSIONINFO
{
    DWORD cbSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformID;
};

using DLLGETVERSIONPROC = HRESULT (*)(DLLVERSIONINFO* info);

constexpr DWORD ETDT_ENABLETAB = 6;

class CUxThemeApi
{
public:
    // Loads "UxTheme.dll" once; the handle is null when it cannot be loaded.
    CUxThemeApi();
    ~CUxThemeApi();
    CUxThemeApi(const CUxThemeApi&) = delete;
    CUxThemeApi& operator=(const CUxThemeApi&) = delete;

    // True with common controls of version 6 or later and an active theme.
    bool IsThemingActive();

    // Fallback E_FAIL.
    HRESULT CloseThemeData(HTHEME theme);
    HRESULT DrawThemeBackground(
        HTHEME theme, HDC dc, int part, int state, LPCRECT rect, LPCRECT clip);
    HRESULT DrawThemeEdge(HTHEME theme, HDC dc, int part, int state, LPCRECT destination, UINT edge,
        UINT flags, LPRECT content);
    HRESULT DrawThemeIcon(
        HTHEME theme, HDC dc, int part, int state, LPCRECT rect, HIMAGELIST images, int image);
    HRESULT DrawThemeParentBackground(HWND window, HDC dc, const RECT* rect);
    HRESULT DrawThemeText(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int length,
        DWORD flags, DWORD flags2, LPCRECT rect);
    HRESULT EnableThemeDialogTexture(HWND window, DWORD flags);
    HRESULT EnableTheming(BOOL enable);
    HRESULT GetCurrentThemeName(LPWSTR fileName, int fileNameLength, LPWSTR color, int colorLength,
        LPWSTR size, int sizeLength);
    HRESULT GetThemeBackgroundContentRect(
        HTHEME theme, HDC dc, int part, int state, LPCRECT bounds, LPRECT content);
    HRESULT GetThemeBackgroundExtent(
        HTHEME theme, HDC dc, int part, int state, LPCRECT content, LPRECT extent);
    HRESULT GetThemeBackgroundRegion(
        HTHEME theme, HDC dc, int part, int state, LPCRECT rect, HRGN* region);
    HRESULT GetThemeBool(HTHEME theme, int part, int state, int property, BOOL* value);
    HRESULT GetThemeColor(HTHEME theme, int part, int state, int property, COLORREF* color);
    HRESULT GetThemeDocumentationProperty(
        LPCWSTR themeName, LPCWSTR propertyName, LPWSTR value, int valueLength);
    HRESULT GetThemeEnumValue(HTHEME theme, int part, int state, int property, int* value);
    HRESULT GetThemeFilename(
        HTHEME theme, int part, int state, int property, LPWSTR fileName, int fileNameLength);
    HRESULT GetThemeFont(HTHEME theme, HDC dc, int part, int state, int property, LOGFONTW* font);
    HRESULT GetThemeInt(HTHEME theme, int part, int state, int property, int* value);
    HRESULT GetThemeIntList(HTHEME theme, int part, int state, int property, INTLIST* list);
    HRESULT GetThemeMargins(
        HTHEME theme, HDC dc, int part, int state, int property, LPRECT rect, MARGINS* margins);
    HRESULT GetThemeMetric(HTHEME theme, HDC dc, int part, int state, int property, int* value);
    HRESULT GetThemePartSize(
        HTHEME theme, HDC dc, int part, int state, LPCRECT rect, THEMESIZE size, SIZE* result);
    HRESULT GetThemePosition(HTHEME theme, int part, int state, int property, POINT* point);
    HRESULT GetThemePropertyOrigin(
        HTHEME theme, int part, int state, int property, PROPERTYORIGIN* origin);
    HRESULT GetThemeRect(HTHEME theme, int part, int state, int property, LPRECT rect);
    HRESULT GetThemeString(
        HTHEME theme, int part, int state, int property, LPWSTR buffer, int bufferLength);
    HRESULT GetThemeSysFont(HTHEME theme, int font, LOGFONTW* result);
    HRESULT GetThemeSysInt(HTHEME theme, int index, int* value);
    HRESULT GetThemeSysString(HTHEME theme, int index, LPWSTR buffer, int bufferLength);
    HRESULT GetThemeTextExtent(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int length,
        DWORD flags, LPCRECT bounds, LPRECT extent);
    HRESULT GetThemeTextMetricsA(HTHEME theme, HDC dc, int part, int state, TEXTMETRICA* metrics);
    HRESULT HitTestThemeBackground(HTHEME theme, HDC dc, int part, int state, DWORD options,
        LPCRECT rect, HRGN region, POINT test, WORD* hitTestCode);
    HRESULT SetWindowTheme(HWND window, LPCWSTR subAppName, LPCWSTR subIdList);

    // Fallback 0, FALSE or null.
    DWORD GetThemeAppProperties();
    BOOL GetThemeSysBool(HTHEME theme, int index);
    HBRUSH GetThemeSysColorBrush(HTHEME theme, int color);
    int GetThemeSysSize(HTHEME theme, int index);
    HTHEME GetWindowTheme(HWND window);
    BOOL IsAppThemed();
    BOOL IsThemeActive();
    BOOL IsThemeBackgroundPartiallyTransparent(HTHEME theme, int part, int state);
    BOOL IsThemeDialogTextureEnabled(HWND window);
    BOOL IsThemePartDefined(HTHEME theme, int part, int state);
    HTHEME OpenThemeData(HWND window, LPCWSTR classList);
    // Does nothing when missing.
    void SetThemeAppProperties(DWORD flags);

    // Fallback white (0xFFFFFF).
    COLORREF GetThemeSysColor(HTHEME theme, int color);

private:
    template <class Function> Function Find(const char* name) const;

    HMODULE m_module;
};

// The program's one instance, made on first use (thread-safe) and destroyed
// at exit.
CUxThemeApi& GetThemeApi();

// The library's version as major * 65536 + minor, through its export
// "DllGetVersion"; 0 when the library, the export or the call fails.
DWORD GetDllVersion(const char* library);
