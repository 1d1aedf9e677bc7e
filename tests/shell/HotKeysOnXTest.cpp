// The capture hot keys as an X server holds them: new settings move each key
// to its new mode without losing one on the way. ctest runs this test under
// xvfb-run (shell_hot_keys_x11); elsewhere it skips.
#include "MainWindowFixture.h"
#include "foundation/ConfigSubject.h"
#include "foundation/QuibelConfig.h"
#include "shell/MainFrame.h"

#include "support/XKeyGrab.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

class HotKeysOnXTest : public testshell::EditorStartTest
{
protected:
    void SetUp() override
    {
        EditorStartTest::SetUp();
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            GTEST_SKIP() << "no X server: ctest runs this test under xvfb-run";
        m_previousHandler = XSetErrorHandler(x11test::RecordXError);
    }

    void TearDown() override
    {
        EditorStartTest::TearDown();
        if (m_display) {
            XSetErrorHandler(m_previousHandler);
            XCloseDisplay(m_display);
        }
    }

    Display* m_display = nullptr;
    XErrorHandler m_previousHandler = nullptr;
};

TEST_F(HotKeysOnXTest, KeysMovedBetweenModesStayHeld)
{
    const int ctrlShift = 2 | 4;
    StoreSettings([ctrlShift](CQuibelConfig& config) {
        config.SaveURLKey = ('1' << 16) | ctrlShift;
        config.SaveSelKey = ('2' << 16) | ctrlShift;
        config.SaveKey = ('3' << 16) | ctrlShift;
    });
    ASSERT_TRUE(StartEditor(RUNTIME_CLASS(CMDIChildWnd)));
    for (char key : {'1', '2', '3'})
        EXPECT_TRUE(x11test::HeldElsewhere(m_display, key)) << key;

    // Two modes swap their keys; the third takes a new one.
    GetConfigSubject().m_snapshot = CQuibelConfig::Instance();
    std::swap(CQuibelConfig::Instance().SaveSelKey, CQuibelConfig::Instance().SaveKey);
    CQuibelConfig::Instance().SaveURLKey = ('4' << 16) | ctrlShift;
    GetConfigSubject().NotifyListeners();
    for (char key : {'2', '3', '4'})
        EXPECT_TRUE(x11test::HeldElsewhere(m_display, key)) << key;
    EXPECT_FALSE(x11test::HeldElsewhere(m_display, '1'));
}

} // namespace
