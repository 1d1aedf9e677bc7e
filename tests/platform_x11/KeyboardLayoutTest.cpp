// Keys on a Japanese keyboard, set on the virtual X server with setxkbmap
// (tools/install-deps.sh installs it): a key is known by what it types
// without Shift in the layout in use, so Ctrl+Shift+2 stays the key 2
// although Shift+2 types '"' there, and a hot key is grabbed on the key
// that types its virtual key. ctest runs this program under xvfb-run;
// without an X server the tests skip and say why.
#include "platform/ui/HotKeyCtrl.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/window/Wnd.h"
#include "platform/x11/X11Input.h"
#include "support/EventPump.h"
#include "support/RecordingWindow.h"

#include <QKeyEvent>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The hot-key control's value after the key went in with Ctrl and Shift, as
// Qt reports such a key: the symbol that Shift gives, and the key's X
// keycode as its native scan code.
DWORD TypeIntoHotKeyControl(CHotKeyCtrl& control, int shiftedQtKey, quint32 keyCode)
{
    QKeyEvent press(
        QEvent::KeyPress, shiftedQtKey, Qt::ControlModifier | Qt::ShiftModifier, keyCode, 0, 0);
    QCoreApplication::sendEvent(&control, &press);
    return control.GetHotKey();
}

} // namespace

// X11's headers last: their macros would break Qt's.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "support/XKeyGrab.h"

namespace {

// Runs setxkbmap with the arguments; its output, or a failure of the test.
QString SetXkbMap(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("setxkbmap"), arguments);
    const bool ran = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    EXPECT_TRUE(ran) << "setxkbmap " << arguments.join(' ').toStdString() << ": "
                     << process.readAllStandardError().toStdString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The layout for the test's length; the server's own comes back after it.
class CScopedKeyboardLayout
{
public:
    explicit CScopedKeyboardLayout(const QString& layout)
    {
        for (const QString& line : SetXkbMap({QStringLiteral("-query")}).split('\n')) {
            const int colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QString name = line.left(colon).trimmed();
            const QString value = line.mid(colon + 1).trimmed();
            if (name == "rules" || name == "model" || name == "layout" || name == "variant"
                || name == "options")
                m_restore << "-" + (name == "options" ? QStringLiteral("option") : name) << value;
        }
        SetXkbMap({QStringLiteral("-layout"), layout});
    }
    ~CScopedKeyboardLayout()
    {
        // An empty -option first clears the options set since.
        SetXkbMap(QStringList {QStringLiteral("-option"), QString()} + m_restore);
    }

private:
    QStringList m_restore;
};

class KeyboardLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (display && *display)
            m_display = XOpenDisplay(display);
        if (!m_display)
            GTEST_SKIP() << "no X server: DISPLAY is not set or cannot be opened (ctest runs "
                            "this program under xvfb-run, which tools/install-deps.sh installs)";
        m_previousHandler = XSetErrorHandler(x11test::RecordXError);
    }
    void TearDown() override
    {
        if (!m_display)
            return;
        XSetErrorHandler(m_previousHandler);
        XCloseDisplay(m_display);
    }

    // Whether another client holds the key with Ctrl and Shift: our own grab
    // of it is refused then.
    bool HeldElsewhere(KeyCode code) { return x11test::CodeHeldElsewhere(m_display, code); }

    Display* m_display = nullptr;
    XErrorHandler m_previousHandler = nullptr;
};

// The keys of the evdev keycodes, the same on every layout of a PC keyboard.
constexpr KeyCode kKey2 = 11;
constexpr KeyCode kKey6 = 15;
constexpr KeyCode kKey7 = 16;
constexpr KeyCode kKeyCaret = 21; // "=" on a US keyboard
constexpr KeyCode kKeyAt = 34; // "[" on a US keyboard
constexpr KeyCode kKeyColon = 48; // the apostrophe on a US keyboard
constexpr KeyCode kKeySemicolon = 47;
constexpr KeyCode kKeyBackslash = 51; // "]" on a Japanese keyboard
constexpr KeyCode kKeyRo = 97; // beside the right Shift on a Japanese keyboard
constexpr KeyCode kKeyYen = 132; // beside Backspace on a Japanese keyboard

TEST_F(KeyboardLayoutTest, AJapaneseKeyboardsKeysAreKnownByWhatTheyTypeUnshifted)
{
    const CScopedKeyboardLayout japanese(QStringLiteral("jp"));
    struct Key
    {
        const char* name;
        KeyCode code;
        // What Shift and the key type on this keyboard.
        int shiftedQtKey;
        UINT virtualKey;
        const char* shown;
    };
    const Key keys[] = {
        {"2", kKey2, Qt::Key_QuoteDbl, '2', "Ctrl+Shift+2"},
        {"6", kKey6, Qt::Key_Ampersand, '6', "Ctrl+Shift+6"},
        {"7", kKey7, Qt::Key_Apostrophe, '7', "Ctrl+Shift+7"},
        // Keys whose unshifted symbol a US keyboard types only with Shift,
        // and the ";" key, take the codes Windows gives them on this
        // keyboard, which stored hot keys hold.
        {"^", kKeyCaret, Qt::Key_AsciiTilde, VK_OEM_7, "Ctrl+Shift+^"},
        {"@", kKeyAt, Qt::Key_QuoteLeft, VK_OEM_3, "Ctrl+Shift+@"},
        {":", kKeyColon, Qt::Key_Asterisk, VK_OEM_1, "Ctrl+Shift+:"},
        {";", kKeySemicolon, Qt::Key_Plus, VK_OEM_PLUS, "Ctrl+Shift+;"},
        // Two keys type a backslash: each keeps a code of its own, so that
        // the one chosen is the one grabbed.
        {"ro", kKeyRo, Qt::Key_Underscore, VK_OEM_102, "Ctrl+Shift+\\"},
        {"yen", kKeyYen, Qt::Key_Bar, VK_OEM_5, "Ctrl+Shift+\\"},
    };
    for (const Key& key : keys) {
        SCOPED_TRACE(key.name);
        EXPECT_EQ(VirtualKeyOfKeyCode(key.code), key.virtualKey);
        CHotKeyCtrl control;
        EXPECT_EQ(TypeIntoHotKeyControl(control, key.shiftedQtKey, key.code),
            key.virtualKey | ((HOTKEYF_CONTROL | HOTKEYF_SHIFT) << 8));
        EXPECT_EQ(control.text().toStdString(), key.shown);
    }

    // Stored and registered as the same key: the grab is on the key that
    // types it, and pressing Ctrl+Shift with that key brings the hot key.
    testenv::CRecordingWindow window;
    ASSERT_TRUE(RegisterHotKey(window.GetSafeHwnd(), 0x0632, MOD_CONTROL | MOD_SHIFT, '2'));
    ASSERT_TRUE(RegisterHotKey(window.GetSafeHwnd(), 0x06DE, MOD_CONTROL | MOD_SHIFT, VK_OEM_7));
    ASSERT_TRUE(RegisterHotKey(window.GetSafeHwnd(), 0x06DC, MOD_CONTROL | MOD_SHIFT, VK_OEM_5));
    EXPECT_TRUE(HeldElsewhere(kKey2));
    EXPECT_TRUE(HeldElsewhere(kKeyCaret));
    EXPECT_TRUE(HeldElsewhere(kKeyYen));
    EXPECT_FALSE(HeldElsewhere(kKey7));
    EXPECT_FALSE(HeldElsewhere(kKeyRo));
    for (UINT key : {VK_CONTROL, VK_SHIFT, static_cast<UINT>('2')})
        keybd_event(static_cast<BYTE>(key), 0, 0, 0);
    for (UINT key : {static_cast<UINT>('2'), VK_SHIFT, VK_CONTROL})
        keybd_event(static_cast<BYTE>(key), 0, KEYEVENTF_KEYUP, 0);
    ASSERT_TRUE(testenv::PumpUntil([&] { return window.Count(WM_HOTKEY) == 1; }));
    EXPECT_EQ(window.Messages(WM_HOTKEY)[0].wParam, 0x0632u);
    EXPECT_TRUE(UnregisterHotKey(window.GetSafeHwnd(), 0x0632));
    EXPECT_TRUE(UnregisterHotKey(window.GetSafeHwnd(), 0x06DE));
    EXPECT_TRUE(UnregisterHotKey(window.GetSafeHwnd(), 0x06DC));
}

TEST_F(KeyboardLayoutTest, AUsKeyboardKeepsItsOwnKeys)
{
    const CScopedKeyboardLayout us(QStringLiteral("us"));
    EXPECT_EQ(VirtualKeyOfKeyCode(kKey2), static_cast<UINT>('2'));
    EXPECT_EQ(VirtualKeyOfKeyCode(kKeyCaret), VK_OEM_PLUS);
    EXPECT_EQ(VirtualKeyOfKeyCode(kKeyAt), VK_OEM_4);
    EXPECT_EQ(VirtualKeyOfKeyCode(kKeyColon), VK_OEM_7);
    EXPECT_EQ(VirtualKeyOfKeyCode(kKeySemicolon), VK_OEM_1);
    EXPECT_EQ(VirtualKeyOfKeyCode(kKeyBackslash), VK_OEM_5);
    CHotKeyCtrl control;
    EXPECT_EQ(TypeIntoHotKeyControl(control, Qt::Key_At, kKey2),
        '2' | ((HOTKEYF_CONTROL | HOTKEYF_SHIFT) << 8));
    EXPECT_EQ(control.text().toStdString(), "Ctrl+Shift+2");
    EXPECT_EQ(TypeIntoHotKeyControl(control, Qt::Key_QuoteDbl, kKeyColon),
        VK_OEM_7 | ((HOTKEYF_CONTROL | HOTKEYF_SHIFT) << 8));
    EXPECT_EQ(control.text().toStdString(), "Ctrl+Shift+'");
}

} // namespace
