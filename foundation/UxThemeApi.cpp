/*
 * Binds the visual-styles library at run time. The constructor loads it once, and Find resolves an
 * export by name on every call. Each member built by the two macros casts that export to its own
 * signature and forwards its arguments, or returns a fixed fallback when the library or the export
 * is absent. GetThemeApi holds the one shared instance, so the module stays loaded from first use
 * until exit. IsThemingActive adds a check through GetDllVersion, which keeps a library loaded
 * only long enough to call its DllGetVersion export.
 */
#include "foundation/UxThemeApi.h"

#include "platform/process/DynamicLibrary.h"

namespace {

constexpr DWORD kFirstThemedCommonControls = 0x5FFFF;
constexpr COLORREF kWhite = 0xFFFFFF;

} // namespace

// A failed load leaves m_module null. From then on Find returns null for every name, each member
// takes its fallback, and the load is never retried.
CUxThemeApi::CUxThemeApi()
    : m_module(LoadLibraryA("UxTheme.dll"))
{
}

CUxThemeApi::~CUxThemeApi()
{
    // Frees only a module the constructor actually loaded; with copying deleted, each load is
    // matched by exactly one FreeLibrary.
    if (m_module)
        FreeLibrary(m_module);
}

// Resolves the export anew on each call and caches nothing. The cast relies on Function matching
// the export's real signature. GetProcAddress gives null for an absent export, which callers treat
// the same as a missing library.
template <class Function> Function CUxThemeApi::Find(const char* name) const
{
    if (!m_module)
        return nullptr;
    return reinterpret_cast<Function>(GetProcAddress(m_module, name));
}

bool CUxThemeApi::IsThemingActive()
{
    // The && short-circuits, so IsThemeActive runs only when comctl32.dll reports a new enough
    // version. A comctl32 that cannot be loaded or has no DllGetVersion gives 0 and so false. Each
    // call loads and frees comctl32.dll again.
    return GetDllVersion("comctl32.dll") > kFirstThemedCommonControls && IsThemeActive();
}

// Each member calls the export of its own name (or `Export`) with its
// arguments, or gives `Fallback` when the export is missing.
#define QUIBEL_THEME_CALL_EXPORT(Result, Name, Export, Fallback, Parameters, Arguments)            \
    Result CUxThemeApi::Name Parameters                                                            \
    {                                                                                              \
        using Function = Result(*) Parameters;                                                     \
        if (auto function = Find<Function>(Export))                                                \
            return function Arguments;                                                             \
        return Fallback;                                                                           \
    }
// Covers the common case where the export has the member's own name, turned into a string by
// #Name, so a table row names the function once.
#define QUIBEL_THEME_CALL(Result, Name, Fallback, Parameters, Arguments)                           \
    QUIBEL_THEME_CALL_EXPORT(Result, Name, #Name, Fallback, Parameters, Arguments)

// Each row's Parameters list serves both as the member's signature and as the pointer type the
// export is cast to, so it must match the export's own signature. HRESULT rows fall back to E_FAIL
// and the others to FALSE, 0 or null. GetThemeTextMetricsA goes through the export form because
// its export is named GetThemeTextMetrics.
QUIBEL_THEME_CALL(HRESULT, CloseThemeData, E_FAIL, (HTHEME theme), (theme))
QUIBEL_THEME_CALL(HRESULT, DrawThemeBackground, E_FAIL,
    (HTHEME theme, HDC dc, int part, int state, LPCRECT rect, LPCRECT clip),
    (theme, dc, part, state, rect, clip))
QUIBEL_THEME_CALL(HRESULT, DrawThemeEdge, E_FAIL,
    (HTHEME theme, HDC dc, int part, int state, LPCRECT destination, UINT edge, UINT flags,
        LPRECT content),
    (theme, dc, part, state, destination, edge, flags, content))
QUIBEL_THEME_CALL(HRESULT, DrawThemeIcon, E_FAIL,
    (HTHEME theme, HDC dc, int part, int state, LPCRECT rect, HIMAGELIST images, int image),
    (theme, dc, part, state, rect, images, image))
QUIBEL_THEME_CALL(HRESULT, DrawThemeParentBackground, E_FAIL,
    (HWND window, HDC dc, const RECT* rect), (window, dc, rect))
QUIBEL_THEME_CALL(HRESULT, DrawThemeText, E_FAIL,
    (HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int length, DWORD flags, DWORD flags2,
        LPCRECT rect),
    (theme, dc, part, state, text, length, flags, flags2, rect))
QUIBEL_THEME_CALL(
    HRESULT, EnableThemeDialogTexture, E_FAIL, (HWND window, DWORD flags), (window, flags))
QUIBEL_THEME_CALL(HRESULT, EnableTheming, E_FAIL, (BOOL enable), (enable))
QUIBEL_THEME_CALL(HRESULT, GetCurrentThemeName, E_FAIL,
    (LPWSTR fileName, int fileNameLength, LPWSTR color, int colorLength, LPWSTR size,
        int sizeLength),
    (fileName, fileNameLength, color, colorLength, size, sizeLength))
QUIBEL_THEME_CALL(HRESULT, GetThemeBackgroundContentRect, E_FAIL,
    (HTHEME theme, HDC dc, int part, int state, LPCRECT bounds, LPRECT content),
    (theme, dc, part, state, bounds, content))
QUIBEL_THEME_CALL(HRESULT, GetThemeBackgroundExtent, E_FAIL,
    (HTHEME theme, HDC dc, int part, int state, LPCRECT content, LPRECT extent),
    (theme, dc, part, state, content, extent))
QUIBEL_THEME_CALL(HRESULT, GetThemeBackgroundRegion, E_FAIL,
    (HTHEME theme, HDC dc, int part, int state, LPCRECT rect, HRGN* region),
    (theme, dc, part, state, rect, region))
QUIBEL_THEME_CALL(HRESULT, GetThemeBool, E_FAIL,
    (HTHEME theme, int part, int state, int property, BOOL* value),
    (theme, part, state, property, value))
QUIBEL_THEME_CALL(HRESULT, GetThemeColor, E_FAIL,
    (HTHEME theme, int part, int state, int property, COLORREF* color),
    (theme, part, state, property, color))
QUIBEL_THEME_CALL(HRESULT, GetThemeDocumentationProperty, E_FAIL,
    (LPCWSTR themeName, LPCWSTR propertyName, LPWSTR value, int valueLength),
    (themeName, propertyName, value, valueLength))
QUIBEL_THEME_CALL(HRESULT, GetThemeEnumValue, E_FAIL,
    (HTHEME theme, int part, int state, int property, int* value),
    (theme, part, state, property, value))
QUIBEL_THEME_CALL(HRESULT, GetThemeFilename, E_FAIL,
    (HTHEME theme, int part, int state, int property, LPWSTR fileName, int fileNameLength),
    (theme, part, state, property, fileName, fileNameLength))
QUIBEL_THEME_CALL(HRESULT, GetThemeFont, E_FAIL,
    (HTHEME theme, HDC dc, int part, int state, int property, LOGFONTW* font),
    (theme, dc, part, state, property, font))
QUIBEL_THEME_CALL(HRESULT, GetThemeInt, E_FAIL,
    (HTHEME theme, int part, int state, int property, int* value),
    (theme, part, state, property, value))
QUIBEL_THEME_CALL(HRESULT, GetThemeIntList, E_FAIL,
    (HTHEME theme, int part, int state, int property, INTLIST* list),
    (theme, part, state, property, list))
QUIBEL_THEME_CALL(HRESULT, GetThemeMargins, E_FAIL,
    (HTHEME theme, HDC dc, int part, int state, int property, LPRECT rect, MARGINS* margins),
    (theme, dc, part, state, property, rect, margins))
QUIBEL_THEME_CALL(HRESULT, GetThemeMetric, E_FAIL,
    (HTHEME theme, HDC dc, int part, int state, int property, int* value),
    (theme, dc, part, state, property, value))
QUIBEL_THEME_CALL(HRESULT, GetThemePartSize, E_FAIL,
    (HTHEME theme, HDC dc, int part, int state, LPCRECT rect, THEMESIZE size, SIZE* result),
    (theme, dc, part, state, rect, size, result))
QUIBEL_THEME_CALL(HRESULT, GetThemePosition, E_FAIL,
    (HTHEME theme, int part, int state, int property, POINT* point),
    (theme, part, state, property, point))
QUIBEL_THEME_CALL(HRESULT, GetThemePropertyOrigin, E_FAIL,
    (HTHEME theme, int part, int state, int property, PROPERTYORIGIN* origin),
    (theme, part, state, property, origin))
QUIBEL_THEME_CALL(HRESULT, GetThemeRect, E_FAIL,
    (HTHEME theme, int part, int state, int property, LPRECT rect),
    (theme, part, state, property, rect))
QUIBEL_THEME_CALL(HRESULT, GetThemeString, E_FAIL,
    (HTHEME theme, int part, int state, int property, LPWSTR buffer, int bufferLength),
    (theme, part, state, property, buffer, bufferLength))
QUIBEL_THEME_CALL(HRESULT, GetThemeSysFont, E_FAIL, (HTHEME theme, int font, LOGFONTW* result),
    (theme, font, result))
QUIBEL_THEME_CALL(
    HRESULT, GetThemeSysInt, E_FAIL, (HTHEME theme, int index, int* value), (theme, index, value))
QUIBEL_THEME_CALL(HRESULT, GetThemeSysString, E_FAIL,
    (HTHEME theme, int index, LPWSTR buffer, int bufferLength),
    (theme, index, buffer, bufferLength))
QUIBEL_THEME_CALL(HRESULT, GetThemeTextExtent, E_FAIL,
    (HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int length, DWORD flags,
        LPCRECT bounds, LPRECT extent),
    (theme, dc, part, state, text, length, flags, bounds, extent))
QUIBEL_THEME_CALL_EXPORT(HRESULT, GetThemeTextMetricsA, "GetThemeTextMetrics", E_FAIL,
    (HTHEME theme, HDC dc, int part, int state, TEXTMETRICA* metrics),
    (theme, dc, part, state, metrics))
QUIBEL_THEME_CALL(HRESULT, HitTestThemeBackground, E_FAIL,
    (HTHEME theme, HDC dc, int part, int state, DWORD options, LPCRECT rect, HRGN region,
        POINT test, WORD* hitTestCode),
    (theme, dc, part, state, options, rect, region, test, hitTestCode))
QUIBEL_THEME_CALL(HRESULT, SetWindowTheme, E_FAIL,
    (HWND window, LPCWSTR subAppName, LPCWSTR subIdList), (window, subAppName, subIdList))

QUIBEL_THEME_CALL(DWORD, GetThemeAppProperties, 0, (), ())
QUIBEL_THEME_CALL(BOOL, GetThemeSysBool, FALSE, (HTHEME theme, int index), (theme, index))
QUIBEL_THEME_CALL(HBRUSH, GetThemeSysColorBrush, nullptr, (HTHEME theme, int color), (theme, color))
QUIBEL_THEME_CALL(int, GetThemeSysSize, 0, (HTHEME theme, int index), (theme, index))
QUIBEL_THEME_CALL(HTHEME, GetWindowTheme, nullptr, (HWND window), (window))
QUIBEL_THEME_CALL(BOOL, IsAppThemed, FALSE, (), ())
QUIBEL_THEME_CALL(BOOL, IsThemeActive, FALSE, (), ())
QUIBEL_THEME_CALL(BOOL, IsThemeBackgroundPartiallyTransparent, FALSE,
    (HTHEME theme, int part, int state), (theme, part, state))
QUIBEL_THEME_CALL(BOOL, IsThemeDialogTextureEnabled, FALSE, (HWND window), (window))
QUIBEL_THEME_CALL(
    BOOL, IsThemePartDefined, FALSE, (HTHEME theme, int part, int state), (theme, part, state))
QUIBEL_THEME_CALL(
    HTHEME, OpenThemeData, nullptr, (HWND window, LPCWSTR classList), (window, classList))

QUIBEL_THEME_CALL(COLORREF, GetThemeSysColor, kWhite, (HTHEME theme, int color), (theme, color))

#undef QUIBEL_THEME_CALL
#undef QUIBEL_THEME_CALL_EXPORT

void CUxThemeApi::SetThemeAppProperties(DWORD flags)
{
    using Function = void (*)(DWORD);
    // Looked up on each call like the macro members; with no result to report, a missing export
    // just skips the call.
    if (auto function = Find<Function>("SetThemeAppProperties"))
        function(flags);
}

CUxThemeApi& GetThemeApi()
{
    // Constructed on the first call, so UxTheme.dll is loaded only when something first asks for
    // it; as a function-local static it is destroyed after main returns, which frees the module.
    static CUxThemeApi api;
    return api;
}

DWORD GetDllVersion(const char* library)
{
    // Loading an already loaded library only raises its reference count, so the FreeLibrary below
    // leaves a module the process was already using in place.
    HMODULE module = LoadLibraryA(library);
    if (!module)
        return 0;
    DWORD version = 0;
    if (auto function
        = reinterpret_cast<DLLGETVERSIONPROC>(GetProcAddress(module, "DllGetVersion"))) {
        DLLVERSIONINFO info {};
        // DllGetVersion expects cbSize to hold the structure's size before the call; the braces
        // zero the rest.
        info.cbSize = sizeof info;
        // Major goes in the high 16 bits and minor, masked so it cannot reach them, in the low 16:
        // version 6.10 gives 0x6000A. A missing export or a failed call leaves version at 0, the
        // same as a missing library.
        if (SUCCEEDED(function(&info)))
            version = (info.dwMajorVersion << 16) | (info.dwMinorVersion & 0xFFFF);
    }
    FreeLibrary(module);
    return version;
}
