// The capture hot keys as an X server holds them: new settings move each key
// to its new mode without losing one on the way. ctest runs this test under
// xvfb-run (shell_hot_keys_x11); elsewhere it skips.
#include "MainWindowFixture.h"
#include "foundation/ConfigSubject.h"
#include "foundation/QuibelConfig.h"
#include "shell/MainFrame.h"

#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <utility>

namespace {

bool g_accessRefused = false;

int RecordXError(Display*, XErrorEvent* error)
{
    if (error->error_code == BadAccess)
        g_accessRefused = true;
    return 0;
}

class HotKeysOnXTest : public testshell::EditorStartTest
{
protected:
    void SetUp() override
    {
        EditorStartTest::SetUp();
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            GTEST_SKIP() << "no X server: ctest runs this test under xvfb-run";
        m_previousHandler = XSetErrorHandler(RecordXError);
    }

    void TearDown() override
    {
        EditorStartTest::TearDown();
        if (m_display) {
            XSetErrorHandler(m_previousHandler);
            XCloseDisplay(m_display);
        }
    }

    // Whether another client holds the stored key (the Windows virtual key
    // in the high word, MOD_* flags in the low word): a grab of our own is
    // refused then.
    bool HeldElsewhere(int stored)
    {
        const int modifiers = stored & 0xFFFF;
        unsigned int mask = 0;
        if (modifiers & 1)
            mask |= Mod1Mask;
        if (modifiers & 2)
            mask |= ControlMask;
        if (modifiers & 4)
            mask |= ShiftMask;
        // Digits and capital letters: the virtual key is the key symbol.
        const KeyCode code
            = XKeysymToKeycode(m_display, static_cast<KeySym>((stored >> 16) & 0xFF));
        const Window root = DefaultRootWindow(m_display);
        g_accessRefused = false;
        XGrabKey(m_display, code, mask, root, False, GrabModeAsync, GrabModeAsync);
        XSync(m_display, False);
        const bool refused = g_accessRefused;
        if (!refused)
            XUngrabKey(m_display, code, mask, root);
        XSync(m_display, False);
        return refused;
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
        EXPECT_TRUE(HeldElsewhere((key << 16) | ctrlShift)) << key;

    // Two modes swap their keys; the third takes a new one.
    GetConfigSubject().m_snapshot = CQuibelConfig::Instance();
    std::swap(CQuibelConfig::Instance().SaveSelKey, CQuibelConfig::Instance().SaveKey);
    CQuibelConfig::Instance().SaveURLKey = ('4' << 16) | ctrlShift;
    GetConfigSubject().NotifyListeners();
    for (char key : {'2', '3', '4'})
        EXPECT_TRUE(HeldElsewhere((key << 16) | ctrlShift)) << key;
    EXPECT_FALSE(HeldElsewhere(('1' << 16) | ctrlShift));
}

} // namespace
