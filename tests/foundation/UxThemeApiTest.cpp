/*
 * Tests the theme API wrapper in an environment where theming is never active. Each wrapped entry
 * point must return a fixed fallback value when called. GetDllVersion must read a version from a
 * library's own export and give 0 when that export is absent. GetThemeApi must return one shared
 * instance no matter which thread asks.
 */
#include "foundation/UxThemeApi.h"
#include "platform/process/DynamicLibrary.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

// Calls each wrapped function and compares the result with its fallback. HRESULT entries give
// E_FAIL; boolean, size and handle entries give FALSE, 0 or null; GetThemeSysColor gives 0xFFFFFF.
TEST(UxThemeApiTest, EveryFunctionGivesItsFallback)
{
    CUxThemeApi& api = GetThemeApi();
    // Null handles and zeroed buffers are enough, since only each call's return value is checked.
    HTHEME theme = nullptr;
    HDC dc = nullptr;
    HWND window = nullptr;
    RECT rect {};
    POINT point {};
    SIZE size {};
    int value = 0;
    BOOL flag = FALSE;
    COLORREF color = 0;
    WCHAR text[8] = {};
    LOGFONTW font {};
    TEXTMETRICA metrics {};
    MARGINS margins {};
    INTLIST list {};
    PROPERTYORIGIN origin {};
    HRGN region = nullptr;
    WORD code = 0;
    // Each result is cast to LONG so all entries fit one table; handle results become 1 or 0, so
    // any non-null handle fails the case.
    struct Case
    {
        const char* name;
        std::function<LONG()> call;
        LONG fallback;
    };
    const Case cases[] = {
        {"CloseThemeData", [&] { return api.CloseThemeData(theme); }, E_FAIL},
        {"DrawThemeBackground",
            [&] { return api.DrawThemeBackground(theme, dc, 1, 1, &rect, &rect); }, E_FAIL},
        {"DrawThemeEdge", [&] { return api.DrawThemeEdge(theme, dc, 1, 1, &rect, 0, 0, &rect); },
            E_FAIL},
        {"DrawThemeIcon", [&] { return api.DrawThemeIcon(theme, dc, 1, 1, &rect, nullptr, 0); },
            E_FAIL},
        {"DrawThemeParentBackground",
            [&] { return api.DrawThemeParentBackground(window, dc, &rect); }, E_FAIL},
        {"DrawThemeText", [&] { return api.DrawThemeText(theme, dc, 1, 1, u"x", 1, 0, 0, &rect); },
            E_FAIL},
        {"EnableThemeDialogTexture",
            [&] { return api.EnableThemeDialogTexture(window, ETDT_ENABLETAB); }, E_FAIL},
        {"EnableTheming", [&] { return api.EnableTheming(TRUE); }, E_FAIL},
        {"GetCurrentThemeName", [&] { return api.GetCurrentThemeName(text, 8, text, 8, text, 8); },
            E_FAIL},
        {"GetThemeBackgroundContentRect",
            [&] { return api.GetThemeBackgroundContentRect(theme, dc, 1, 1, &rect, &rect); },
            E_FAIL},
        {"GetThemeBackgroundExtent",
            [&] { return api.GetThemeBackgroundExtent(theme, dc, 1, 1, &rect, &rect); }, E_FAIL},
        {"GetThemeBackgroundRegion",
            [&] { return api.GetThemeBackgroundRegion(theme, dc, 1, 1, &rect, &region); }, E_FAIL},
        {"GetThemeBool", [&] { return api.GetThemeBool(theme, 1, 1, 1, &flag); }, E_FAIL},
        {"GetThemeColor", [&] { return api.GetThemeColor(theme, 1, 1, 1, &color); }, E_FAIL},
        {"GetThemeDocumentationProperty",
            [&] { return api.GetThemeDocumentationProperty(u"t", u"p", text, 8); }, E_FAIL},
        {"GetThemeEnumValue", [&] { return api.GetThemeEnumValue(theme, 1, 1, 1, &value); },
            E_FAIL},
        {"GetThemeFilename", [&] { return api.GetThemeFilename(theme, 1, 1, 1, text, 8); }, E_FAIL},
        {"GetThemeFont", [&] { return api.GetThemeFont(theme, dc, 1, 1, 1, &font); }, E_FAIL},
        {"GetThemeInt", [&] { return api.GetThemeInt(theme, 1, 1, 1, &value); }, E_FAIL},
        {"GetThemeIntList", [&] { return api.GetThemeIntList(theme, 1, 1, 1, &list); }, E_FAIL},
        {"GetThemeMargins",
            [&] { return api.GetThemeMargins(theme, dc, 1, 1, 1, &rect, &margins); }, E_FAIL},
        {"GetThemeMetric", [&] { return api.GetThemeMetric(theme, dc, 1, 1, 1, &value); }, E_FAIL},
        {"GetThemePartSize",
            [&] { return api.GetThemePartSize(theme, dc, 1, 1, &rect, TS_TRUE, &size); }, E_FAIL},
        {"GetThemePosition", [&] { return api.GetThemePosition(theme, 1, 1, 1, &point); }, E_FAIL},
        {"GetThemePropertyOrigin",
            [&] { return api.GetThemePropertyOrigin(theme, 1, 1, 1, &origin); }, E_FAIL},
        {"GetThemeRect", [&] { return api.GetThemeRect(theme, 1, 1, 1, &rect); }, E_FAIL},
        {"GetThemeString", [&] { return api.GetThemeString(theme, 1, 1, 1, text, 8); }, E_FAIL},
        {"GetThemeSysFont", [&] { return api.GetThemeSysFont(theme, 1, &font); }, E_FAIL},
        {"GetThemeSysInt", [&] { return api.GetThemeSysInt(theme, 1, &value); }, E_FAIL},
        {"GetThemeSysString", [&] { return api.GetThemeSysString(theme, 1, text, 8); }, E_FAIL},
        {"GetThemeTextExtent",
            [&] { return api.GetThemeTextExtent(theme, dc, 1, 1, u"x", 1, 0, &rect, &rect); },
            E_FAIL},
        {"GetThemeTextMetricsA",
            [&] { return api.GetThemeTextMetricsA(theme, dc, 1, 1, &metrics); }, E_FAIL},
        {"HitTestThemeBackground",
            [&] {
                return api.HitTestThemeBackground(theme, dc, 1, 1, 0, &rect, region, point, &code);
            },
            E_FAIL},
        {"SetWindowTheme", [&] { return api.SetWindowTheme(window, u" ", u" "); }, E_FAIL},
        {"GetThemeAppProperties", [&] { return static_cast<LONG>(api.GetThemeAppProperties()); },
            0},
        {"GetThemeSysBool", [&] { return api.GetThemeSysBool(theme, 1); }, FALSE},
        {"GetThemeSysColorBrush", [&] { return api.GetThemeSysColorBrush(theme, 1) ? 1 : 0; }, 0},
        {"GetThemeSysSize", [&] { return api.GetThemeSysSize(theme, 1); }, 0},
        {"GetWindowTheme", [&] { return api.GetWindowTheme(window) ? 1 : 0; }, 0},
        {"IsAppThemed", [&] { return api.IsAppThemed(); }, FALSE},
        {"IsThemeActive", [&] { return api.IsThemeActive(); }, FALSE},
        {"IsThemeBackgroundPartiallyTransparent",
            [&] { return api.IsThemeBackgroundPartiallyTransparent(theme, 1, 1); }, FALSE},
        {"IsThemeDialogTextureEnabled", [&] { return api.IsThemeDialogTextureEnabled(window); },
            FALSE},
        {"IsThemePartDefined", [&] { return api.IsThemePartDefined(theme, 1, 1); }, FALSE},
        {"OpenThemeData", [&] { return api.OpenThemeData(window, u"BUTTON") ? 1 : 0; }, 0},
        {"SetThemeAppProperties",
            [&] {
                // The function returns nothing, so this case only checks that the call returns
                // normally.
                api.SetThemeAppProperties(3);
                return 0;
            },
            0},
        {"GetThemeSysColor", [&] { return static_cast<LONG>(api.GetThemeSysColor(theme, 5)); },
            0xFFFFFF},
    };
    // The name goes into the failure message to show which entry broke.
    for (const Case& test : cases)
        EXPECT_EQ(test.call(), test.fallback) << test.name;
}

TEST(UxThemeApiTest, ThemingIsNeverActiveHere)
{
    EXPECT_FALSE(GetThemeApi().IsThemingActive());
    // comctl32.dll yields version 0 here.
    EXPECT_EQ(GetDllVersion("comctl32.dll"), 0u);
}

TEST(UxThemeApiTest, DllVersionComesFromTheLibrarysExport)
{
    // The test module exports the version entry point, and 0x6000A is the value it gives.
    EXPECT_EQ(GetDllVersion(QUIBEL_TEST_MODULE), 0x6000Au);
    Dl_info where {};
    // dladdr finds the file of the loaded library that defines LoadLibraryA, which lacks the
    // export, so the expected version is 0.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&LoadLibraryA), &where), 0);
    EXPECT_EQ(GetDllVersion(where.dli_fname), 0u) << "a library without the export";
}

TEST(UxThemeApiTest, OneInstanceForEveryThread)
{
    // Each thread records the instance it got; all of them must match the test thread's, so one
    // object is shared rather than one made per thread.
    CUxThemeApi* seen[4] = {};
    std::thread threads[4];
    for (int i = 0; i < 4; ++i)
        threads[i] = std::thread([&seen, i] { seen[i] = &GetThemeApi(); });
    // Joining before the checks ensures every slot has been written.
    for (auto& thread : threads)
        thread.join();
    for (CUxThemeApi* api : seen)
        EXPECT_EQ(api, &GetThemeApi());
}

} // namespace
