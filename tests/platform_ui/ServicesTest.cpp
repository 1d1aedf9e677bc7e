// The services the user interface takes from the platform: keys in their
// stored forms, fonts, text positions, window class names and handles of
// plain widgets.
#include "platform/text/CodePage.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/TextPositions.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WindowClasses.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/window/WinGdiTypes.h"
#include "platform/window/Wnd.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

// Each table row must convert the same way in both directions; the checks after the loop cover
// keys where several sources collapse onto one target, so they can only be checked one way.
TEST(VirtualKeyTest, KeysConvertBothWays)
{
    struct Case
    {
        UINT virtualKey;
        int qtKey;
    } cases[] = {
        {'A', Qt::Key_A},
        {'Z', Qt::Key_Z},
        {'0', Qt::Key_0},
        {VK_F1, Qt::Key_F1},
        {VK_F12, Qt::Key_F12},
        {VK_RETURN, Qt::Key_Return},
        {VK_BACK, Qt::Key_Backspace},
        {VK_DELETE, Qt::Key_Delete},
        {VK_INSERT, Qt::Key_Insert},
        {VK_PRIOR, Qt::Key_PageUp},
        {VK_OEM_1, Qt::Key_Semicolon},
        {VK_OEM_5, Qt::Key_Backslash},
        // The main keyboard's, not the numeric pad's.
        {VK_OEM_MINUS, Qt::Key_Minus},
        {VK_OEM_PERIOD, Qt::Key_Period},
        {VK_OEM_2, Qt::Key_Slash},
        {VK_CONTROL, Qt::Key_Control},
    };
    for (const Case& test : cases) {
        // Streaming the virtual key after each check labels a failing row with its code.
        EXPECT_EQ(VirtualKeyToQtKey(test.virtualKey), test.qtKey) << test.virtualKey;
        EXPECT_EQ(QtKeyToVirtualKey(test.qtKey), test.virtualKey) << test.virtualKey;
    }
    // Keys that only go one way.
    EXPECT_EQ(VirtualKeyToQtKey(VK_NUMPAD0 + 7), Qt::Key_7);
    // The right Control key folds into the generic Control key, and a lowercase letter folds into
    // its capital's virtual key, so neither comes back to where it started.
    EXPECT_EQ(VirtualKeyToQtKey(VK_RCONTROL), Qt::Key_Control);
    EXPECT_EQ(QtKeyToVirtualKey('q'), UINT('Q'));
    // Qt's Enter key shares Return's virtual key, while Return is the one the table round-trips.
    EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_Enter), VK_RETURN);
    // Codes with no counterpart give zero in either direction.
    EXPECT_EQ(VirtualKeyToQtKey(0xFF), 0);
    EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_Launch0), 0u);
}

TEST(VirtualKeyTest, StoredHotKeysBecomeKeySequencesAndBack)
{
    // MOD_WIN corresponds to Qt's Meta modifier; a virtual key with no Qt counterpart gives an
    // empty sequence even when modifiers are set.
    EXPECT_EQ(HotKeyToKeySequence(MOD_CONTROL | MOD_ALT, 'Q'),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q));
    EXPECT_EQ(HotKeyToKeySequence(MOD_SHIFT | MOD_WIN, VK_F5),
        QKeySequence(Qt::SHIFT | Qt::META | Qt::Key_F5));
    EXPECT_TRUE(HotKeyToKeySequence(MOD_ALT, 0xFF).isEmpty());
    UINT modifiers = 0;
    UINT key = 0;
    ASSERT_TRUE(
        KeySequenceToHotKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &modifiers, &key));
    EXPECT_EQ(modifiers, MOD_CONTROL | MOD_SHIFT);
    EXPECT_EQ(key, UINT('S'));
    // An empty sequence has no key to store, so the conversion reports failure.
    EXPECT_FALSE(KeySequenceToHotKey(QKeySequence(), &modifiers, &key));
    // The numeric pad's keys keep Qt's keypad modifier both ways; the same
    // characters on the main keyboard are other keys.
    struct PadCase
    {
        UINT virtualKey;
        Qt::Key qtKey;
        UINT mainKey;
    } pad[]
        = {{VK_SUBTRACT, Qt::Key_Minus, VK_OEM_MINUS}, {VK_DECIMAL, Qt::Key_Period, VK_OEM_PERIOD},
            {VK_DIVIDE, Qt::Key_Slash, VK_OEM_2}, {VK_NUMPAD0 + 7, Qt::Key_7, '7'}};
    // With the keypad modifier, conversion back restores the pad's virtual key; without it the
    // same Qt key gives the main keyboard's key, so Control with Qt's minus gives VK_OEM_MINUS
    // rather than VK_SUBTRACT.
    for (const PadCase& test : pad) {
        QKeySequence onPad(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, test.qtKey));
        EXPECT_EQ(HotKeyToKeySequence(MOD_CONTROL, test.virtualKey), onPad) << test.virtualKey;
        ASSERT_TRUE(KeySequenceToHotKey(onPad, &modifiers, &key));
        EXPECT_EQ(modifiers, MOD_CONTROL);
        EXPECT_EQ(key, test.virtualKey);
        ASSERT_TRUE(KeySequenceToHotKey(
            QKeySequence(QKeyCombination(Qt::ControlModifier, test.qtKey)), &modifiers, &key));
        EXPECT_EQ(key, test.mainKey);
    }
    // The hot-key control's flags put Alt and Shift the other way round.
    EXPECT_EQ(
        HotKeyControlFlagsToQt(HOTKEYF_ALT | HOTKEYF_SHIFT), Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(QtToHotKeyControlFlags(Qt::AltModifier), HOTKEYF_ALT);
    EXPECT_EQ(QtToHotKeyControlFlags(Qt::ControlModifier | Qt::ShiftModifier),
        HOTKEYF_CONTROL | HOTKEYF_SHIFT);
    // A modifier set converted to Qt and back comes out unchanged.
    EXPECT_EQ(QtToHotKeyModifiers(HotKeyModifiersToQt(MOD_ALT | MOD_WIN)), MOD_ALT | MOD_WIN);
}

// Proportional faces, including a name in lowercase, map to the proportional family and
// fixed-pitch faces to the mono family, while the point size passes through unchanged.
TEST(FontMapTest, DesignFontsBecomeNotoAtTheSameSize)
{
    EXPECT_EQ(
        MapDesignFont("ＭＳ Ｐゴシック", 9).family(), QString::fromLatin1("Noto Sans CJK JP"));
    EXPECT_EQ(MapDesignFont("ＭＳ Ｐゴシック", 9).pointSize(), 9);
    EXPECT_EQ(MapDesignFont("Tahoma", 8).family(), QString::fromLatin1("Noto Sans CJK JP"));
    EXPECT_EQ(MapDesignFont("arial", 10).family(), QString::fromLatin1("Noto Sans CJK JP"));
    EXPECT_EQ(
        MapDesignFont("ＭＳ ゴシック", 10).family(), QString::fromLatin1("Noto Sans Mono CJK JP"));
    EXPECT_EQ(
        MapDesignFont("Courier New", 10).family(), QString::fromLatin1("Noto Sans Mono CJK JP"));

    // A negative height is a character height in pixels, so -12 becomes pixel size 12; bold weight
    // and a nonzero italic flag carry over, and the face goes through the same family mapping.
    LOGFONTW logFont {};
    logFont.lfHeight = -12;
    logFont.lfWeight = FW_BOLD;
    logFont.lfItalic = 1;
    const char16_t face[] = u"Tahoma";
    // Copying the whole array copies the terminating zero as well.
    std::copy(std::begin(face), std::end(face), logFont.lfFaceName);
    QFont font = FontFromLogFont(logFont);
    EXPECT_EQ(font.pixelSize(), 12);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
    EXPECT_EQ(font.family(), QString::fromLatin1("Noto Sans CJK JP"));
}

TEST(TextPositionTest, ByteOffsetsAndTextPositionsMatchCharacterByCharacter)
{
    // "aあ\r\nb\n表\rc": bytes a(0) あ(1,2) CRLF(3,4) b(5) LF(6) 表(7,8) CR(9) c(10)
    const std::string text = "aあ\r\nb\n表\rc";
    // The tables below rely on this length, with two bytes for each Japanese character.
    ASSERT_EQ(text.size(), 11u);
    // A CRLF pair is one position (offsets 3 and 4 both give 2), a lone LF or CR is one, an offset
    // inside a double-byte character gives that character's position (2 gives 1, 8 gives 5), and
    // out-of-range offsets clamp to 0 and 8.
    struct Case
    {
        int offset;
        int position;
    } toPosition[] = {{-3, 0}, {0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 4}, {7, 5},
        {8, 5}, {9, 6}, {10, 7}, {11, 8}, {99, 8}};
    for (const Case& test : toPosition)
        EXPECT_EQ(Cp932OffsetToTextPosition(text, test.offset), test.position) << test.offset;
    // Each position gives the first byte of its character, so position 2 gives 3, the pair's CR,
    // and 6 gives 9; positions past the end clamp to 11, the text's length.
    struct Back
    {
        int position;
        int offset;
    } toOffset[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 3}, {3, 5}, {4, 6}, {5, 7}, {6, 9}, {7, 10},
        {8, 11}, {50, 11}};
    for (const Back& test : toOffset)
        EXPECT_EQ(TextPositionToCp932Offset(text, test.position), test.offset) << test.position;
    // The positions are those of the text in Qt.
    QPlainTextEdit edit;
    edit.setPlainText(QString::fromUtf8(Cp932ToUtf8(text).c_str()));
    // The document's count includes one closing paragraph separator, hence the minus one; what
    // remains must equal 8.
    EXPECT_EQ(edit.document()->characterCount() - 1, Cp932OffsetToTextPosition(text, 11));
    // A lone lead byte at the end is one character.
    EXPECT_EQ(Cp932OffsetToTextPosition(std::string("a\x88", 2), 2), 2);
}

// A tree widget with root decoration turned off reports the list-view class while a decorated one
// reports the tree-view class, and a plain widget reports its own class name.
TEST(WindowClassTest, WidgetsCarryTheClassNamesTheProgramTests)
{
    QWidget window;
    // The layout reparents each added widget to the window, which is why the line edit's parent
    // handle below is the window's.
    auto* layout = new QVBoxLayout(&window);
    auto* mdi = new QMdiArea;
    auto* line = new QLineEdit;
    auto* text = new QPlainTextEdit;
    auto* button = new QPushButton;
    auto* combo = new QComboBox;
    auto* tree = new QTreeWidget;
    auto* list = new QTreeWidget;
    list->setRootIsDecorated(false);
    for (QWidget* widget :
        std::initializer_list<QWidget*> {mdi, line, text, button, combo, tree, list})
        layout->addWidget(widget);
    struct Case
    {
        QWidget* widget;
        const char* name;
    } cases[] = {{mdi, "MDIClient"}, {line, "Edit"}, {text, "Edit"}, {button, "Button"},
        {combo, "ComboBox"}, {tree, "SysTreeView32"}, {list, "SysListView32"},
        {&window, "QWidget"}};
    for (const Case& test : cases) {
        EXPECT_STREQ(WindowClassNameOf(test.widget), test.name);
        HWND handle = GetWidgetHandle(test.widget);
        ASSERT_NE(handle, nullptr);
        // One handle per widget, found by the system's calls.
        EXPECT_EQ(GetWidgetHandle(test.widget), handle);
        EXPECT_EQ(GetHandleWidget(handle), test.widget);
        // The class name read back through the handle must match the one read from the widget.
        char name[64];
        GetClassNameA(handle, name, sizeof name);
        EXPECT_STREQ(name, test.name);
    }
    HWND lineHandle = GetWidgetHandle(line);
    EXPECT_EQ(GetParent(lineHandle), GetWidgetHandle(&window));
    EXPECT_TRUE(SetWindowTextA(GetWidgetHandle(&window), "ウィンドウ"));
    char caption[32];
    // The A-suffixed call counts bytes, so the caption's five characters come back as ten, which
    // fit in the 32-byte buffer with the terminator.
    EXPECT_EQ(GetWindowTextA(GetWidgetHandle(&window), caption, sizeof caption), 10);
    EXPECT_STREQ(caption, "ウィンドウ");
    // The handle goes with its widget.
    delete line;
    // Once its widget is gone, the handle is no longer a window and maps to no widget.
    EXPECT_FALSE(IsWindow(lineHandle));
    EXPECT_EQ(GetHandleWidget(lineHandle), nullptr);
}

TEST(WindowClassTest, ControlsAreFoundByTheirIdentifiers)
{
    // The host is both a widget and a CWnd; GetWindowWidget returns the host itself, so CWnd's
    // lookups search this widget's children.
    class CHost : public QWidget, public CWnd
    {
    public:
        QWidget* GetWindowWidget() const override { return const_cast<CHost*>(this); }
    } host;
    // The edit sits one level down, inside another widget, so the lookup has to search below the
    // direct children to find it.
    auto* inner = new QWidget(&host);
    auto* edit = new QLineEdit(inner);
    SetDlgCtrlID(edit, 1018);
    EXPECT_EQ(host.GetDlgItem(1018), edit);
    // An identifier that no control was given yields null.
    EXPECT_EQ(host.GetDlgItem(1019), nullptr);
    EXPECT_EQ(GetDlgCtrlID(edit), 1018);
}
