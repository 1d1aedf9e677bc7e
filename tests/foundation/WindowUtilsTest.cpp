#include "foundation/WindowUtils.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(WindowUtilsTest, HotKeyBitsExchangeAltAndShift)
{
    // Modifiers: Alt 1, Control 2, Shift 4. Control flags: Shift 1, Control 2, Alt 4.
    const UINT flagsOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (UINT modifiers = 0; modifiers < 8; ++modifiers) {
        EXPECT_EQ(HotKeyModifiersToControlFlags(modifiers), flagsOf[modifiers]) << modifiers;
        EXPECT_EQ(HotKeyControlFlagsToModifiers(flagsOf[modifiers]), modifiers) << modifiers;
    }
    EXPECT_EQ(HotKeyModifiersToControlFlags(5), 5u);
    EXPECT_EQ(HotKeyModifiersToControlFlags(1), 4u);
    EXPECT_EQ(HotKeyModifiersToControlFlags(8), 0u) << "bits beyond the three are dropped";
}

TEST(WindowUtilsTest, OnlyZeroAndMinusOneAreCommandCodes)
{
    for (int code : {0, -1})
        EXPECT_TRUE(IsZeroOrMinusOne(code)) << code;
    for (int code : {1, -2, 0x8000})
        EXPECT_FALSE(IsZeroOrMinusOne(code)) << code;
}

TEST(WindowUtilsTest, ClassNameOfNoWindowIsNull)
{
    EXPECT_EQ(GetWindowClassName(nullptr), "NULL");
    HWND stale;
    {
        CWnd window;
        ASSERT_TRUE(CreateMessageWindow(&window));
        EXPECT_EQ(GetWindowClassName(window.m_hWnd), "Afx:MessageWindow");
        stale = window.m_hWnd;
    }
    EXPECT_EQ(GetWindowClassName(stale), "");
}

TEST(WindowUtilsTest, ScreenRectIsThePrimaryScreen)
{
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    CRect rect = GetScreenRect();
    EXPECT_EQ(rect, CRect(0, 0, screen.width(), screen.height()));
    EXPECT_FALSE(rect.IsRectEmpty());
}

TEST(WindowUtilsTest, ThemeHelpersDoNothingWithoutTheming)
{
    CWnd window;
    CreateMessageWindow(&window);
    DisableWindowTheme(window.m_hWnd);
    DisableWindowTheme(nullptr);
    EXPECT_EQ(EnableDialogThemeTexture(window.m_hWnd), 0);
    EXPECT_EQ(EnableDialogThemeTexture(nullptr), 0);
}

TEST(WindowUtilsTest, CenterWindowOverKeepsTheSize)
{
    QWidget other;
    other.setGeometry(100, 100, 401, 301);
    QWidget window;
    window.setGeometry(0, 0, 200, 100);
    CenterWindowOver(&window, &other);
    QRect frame = window.frameGeometry();
    EXPECT_EQ(frame.size(), QSize(200, 100));
    QRect over = other.frameGeometry();
    // The centres are the integer halves of the rectangles.
    EXPECT_EQ(frame.left(), (over.left() + over.left() + over.width()) / 2 - 100);
    EXPECT_EQ(frame.top(), (over.top() + over.top() + over.height()) / 2 - 50);

    CenterWindowOver(&window, nullptr);
    QRect screen = window.screen()->geometry();
    EXPECT_EQ(window.frameGeometry().center().x() / 10, screen.center().x() / 10);
    CenterWindowOver(nullptr, &other);
}

} // namespace
