/*
 * Converts between virtual-key codes, with their hot-key modifier flags, and Qt's keys and
 * modifiers. Digits, letters, numeric-pad digits and function keys map by range arithmetic. Other
 * keys are looked up in kKeys, searched linearly in either direction. The pad's operator keys use
 * kPadKeys, but only when Qt's keypad modifier marks them. HotKeyToKeySequence and
 * KeySequenceToHotKey join the key and flag tables into a whole key combination. GetKeyState
 * answers only for the modifier keys, from Qt's current modifier state.
 */
#include "platform/ui/VirtualKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <cstddef>
#include <utility>

namespace {

// Virtual keys that are no letter, digit, numeric-pad digit or function key.
// Where a Qt key stands for a key of the main keyboard and one of the numeric
// pad, the main keyboard's comes first: Qt tells the pad by a modifier.
const std::pair<UINT, int> kKeys[] = {
    {VK_OEM_MINUS, Qt::Key_Minus},
    {VK_OEM_PERIOD, Qt::Key_Period},
    {VK_OEM_2, Qt::Key_Slash},
    {VK_BACK, Qt::Key_Backspace},
    {VK_TAB, Qt::Key_Tab},
    {VK_RETURN, Qt::Key_Return},
    {VK_SHIFT, Qt::Key_Shift},
    {VK_CONTROL, Qt::Key_Control},
    {VK_MENU, Qt::Key_Alt},
    {VK_PAUSE, Qt::Key_Pause},
    {VK_CAPITAL, Qt::Key_CapsLock},
    {VK_ESCAPE, Qt::Key_Escape},
    {VK_SPACE, Qt::Key_Space},
    {VK_PRIOR, Qt::Key_PageUp},
    {VK_NEXT, Qt::Key_PageDown},
    {VK_END, Qt::Key_End},
    {VK_HOME, Qt::Key_Home},
    {VK_LEFT, Qt::Key_Left},
    {VK_UP, Qt::Key_Up},
    {VK_RIGHT, Qt::Key_Right},
    {VK_DOWN, Qt::Key_Down},
    {VK_SNAPSHOT, Qt::Key_Print},
    {VK_INSERT, Qt::Key_Insert},
    {VK_DELETE, Qt::Key_Delete},
    {VK_LWIN, Qt::Key_Meta},
    {VK_RWIN, Qt::Key_Meta},
    {VK_APPS, Qt::Key_Menu},
    {VK_MULTIPLY, Qt::Key_Asterisk},
    {VK_ADD, Qt::Key_Plus},
    {VK_SUBTRACT, Qt::Key_Minus},
    {VK_DECIMAL, Qt::Key_Period},
    {VK_DIVIDE, Qt::Key_Slash},
    {VK_NUMLOCK, Qt::Key_NumLock},
    {VK_SCROLL, Qt::Key_ScrollLock},
    {VK_LSHIFT, Qt::Key_Shift},
    {VK_RSHIFT, Qt::Key_Shift},
    {VK_LCONTROL, Qt::Key_Control},
    {VK_RCONTROL, Qt::Key_Control},
    {VK_LMENU, Qt::Key_Alt},
    {VK_RMENU, Qt::Key_Alt},
    {VK_OEM_1, Qt::Key_Semicolon},
    {VK_OEM_PLUS, Qt::Key_Equal},
    {VK_OEM_COMMA, Qt::Key_Comma},
    {VK_OEM_3, Qt::Key_QuoteLeft},
    {VK_OEM_4, Qt::Key_BracketLeft},
    {VK_OEM_5, Qt::Key_Backslash},
    {VK_OEM_6, Qt::Key_BracketRight},
    {VK_OEM_7, Qt::Key_Apostrophe},
    // The second backslash key of a Japanese keyboard.
    {VK_OEM_102, Qt::Key_Backslash},
};

// The keys of the numeric pad that Qt reports with its keypad modifier.
const std::pair<UINT, int> kPadKeys[] = {
    {VK_MULTIPLY, Qt::Key_Asterisk},
    {VK_ADD, Qt::Key_Plus},
    {VK_SUBTRACT, Qt::Key_Minus},
    {VK_DECIMAL, Qt::Key_Period},
    {VK_DIVIDE, Qt::Key_Slash},
};

// Pad digits are found by range and pad operators through kPadKeys. HotKeyToKeySequence uses the
// answer to decide whether to add Qt's keypad modifier.
bool IsPadKey(UINT virtualKey)
{
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9)
        return true;
    for (const auto& key : kPadKeys) {
        if (key.first == virtualKey)
            return true;
    }
    return false;
}

// The pad's virtual key of a Qt key typed on the numeric pad; 0 for none.
UINT PadKeyToVirtualKey(int qtKey)
{
    // Qt reports pad digits as Key_0 to Key_9, so Key_7 becomes VK_NUMPAD0 + 7.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return VK_NUMPAD0 + static_cast<UINT>(qtKey - Qt::Key_0);
    for (const auto& key : kPadKeys) {
        if (key.second == qtKey)
            return key.first;
    }
    return 0;
}

// The modifier flags of hot keys and of the hot-key control (which has no
// Windows key) against Qt's modifiers.
using ModifierFlag = std::pair<UINT, Qt::KeyboardModifier>;
const ModifierFlag kHotKeyModifiers[] = {
    {MOD_ALT, Qt::AltModifier},
    {MOD_CONTROL, Qt::ControlModifier},
    {MOD_SHIFT, Qt::ShiftModifier},
    {MOD_WIN, Qt::MetaModifier},
};
// This table has no entry for Meta, so QtToHotKeyControlFlags drops it. HOTKEYF_EXT has no Qt
// modifier at all.
const ModifierFlag kHotKeyControlFlags[] = {
    {HOTKEYF_ALT, Qt::AltModifier},
    {HOTKEYF_CONTROL, Qt::ControlModifier},
    {HOTKEYF_SHIFT, Qt::ShiftModifier},
};

// Each table entry whose flag is set adds its modifier. Bits that no entry names are ignored.
template <std::size_t N> Qt::KeyboardModifiers FlagsToQt(const ModifierFlag (&table)[N], UINT flags)
{
    Qt::KeyboardModifiers result;
    for (const ModifierFlag& entry : table) {
        if (flags & entry.first)
            result |= entry.second;
    }
    return result;
}

template <std::size_t N>
UINT QtToFlags(const ModifierFlag (&table)[N], Qt::KeyboardModifiers modifiers)
{
    UINT result = 0;
    for (const ModifierFlag& entry : table) {
        if (modifiers & entry.second)
            result |= entry.first;
    }
    return result;
}

} // namespace

int VirtualKeyToQtKey(UINT virtualKey)
{
    // Digits and uppercase letters have the same codes as virtual keys and as Qt keys.
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
        return static_cast<int>(virtualKey);
    // VK_NUMPAD3 gives Key_3, the same as the main keyboard's 3. The pad is told apart only by a
    // modifier, which the caller adds.
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9)
        return Qt::Key_0 + static_cast<int>(virtualKey - VK_NUMPAD0);
    // The function keys are contiguous on both sides: VK_F5 (VK_F1 + 4) gives Key_F1 + 4, which is
    // Key_F5.
    if (virtualKey >= VK_F1 && virtualKey <= VK_F24)
        return Qt::Key_F1 + static_cast<int>(virtualKey - VK_F1);
    for (const auto& key : kKeys) {
        if (key.first == virtualKey)
            return key.second;
    }
    return 0;
}

UINT QtKeyToVirtualKey(int qtKey)
{
    if ((qtKey >= '0' && qtKey <= '9') || (qtKey >= 'A' && qtKey <= 'Z'))
        return static_cast<UINT>(qtKey);
    // Lowercase letters fold to uppercase, so 'q' gives 'Q'.
    if (qtKey >= 'a' && qtKey <= 'z')
        return static_cast<UINT>(qtKey - 'a' + 'A');
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VK_F1 + static_cast<UINT>(qtKey - Qt::Key_F1);
    // kKeys lists only Key_Return, so Key_Enter is mapped here.
    if (qtKey == Qt::Key_Enter)
        return VK_RETURN;
    // The first entry wins where several virtual keys share a Qt key (the
    // generic modifier keys before their left and right forms).
    for (const auto& key : kKeys) {
        // For example, Key_Minus gives VK_OEM_MINUS rather than VK_SUBTRACT, because the main
        // keyboard's entry comes first.
        if (key.second == qtKey)
            return key.first;
    }
    return 0;
}

Qt::KeyboardModifiers HotKeyModifiersToQt(UINT modifiers)
{
    return FlagsToQt(kHotKeyModifiers, modifiers);
}

UINT QtToHotKeyModifiers(Qt::KeyboardModifiers modifiers)
{
    return QtToFlags(kHotKeyModifiers, modifiers);
}

Qt::KeyboardModifiers HotKeyControlFlagsToQt(UINT flags)
{
    return FlagsToQt(kHotKeyControlFlags, flags);
}

UINT QtToHotKeyControlFlags(Qt::KeyboardModifiers modifiers)
{
    return QtToFlags(kHotKeyControlFlags, modifiers);
}

QKeySequence HotKeyToKeySequence(UINT modifiers, UINT virtualKey)
{
    int key = VirtualKeyToQtKey(virtualKey);
    // A key with no Qt key gives an empty sequence rather than modifiers alone.
    if (key == 0)
        return QKeySequence();
    Qt::KeyboardModifiers qtModifiers = HotKeyModifiersToQt(modifiers);
    // For example, MOD_CONTROL with VK_ADD becomes Ctrl with the keypad modifier and Key_Plus.
    if (IsPadKey(virtualKey))
        qtModifiers |= Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(qtModifiers, Qt::Key(key)));
}

BOOL KeySequenceToHotKey(const QKeySequence& sequence, UINT* modifiers, UINT* virtualKey)
{
    if (sequence.isEmpty())
        return FALSE;
    // Only the first combination of the sequence is read; any further keys are ignored.
    QKeyCombination combination = sequence[0];
    UINT key = 0;
    // A keypad key with no pad form here (Key_Enter, for instance) gives 0 and falls through to
    // the main-keyboard mapping.
    if (combination.keyboardModifiers() & Qt::KeypadModifier)
        key = PadKeyToVirtualKey(combination.key());
    if (key == 0)
        key = QtKeyToVirtualKey(combination.key());
    if (key == 0)
        return FALSE;
    // Either output pointer may be null; only the non-null ones are written.
    if (modifiers)
        *modifiers = QtToHotKeyModifiers(combination.keyboardModifiers());
    if (virtualKey)
        *virtualKey = key;
    return TRUE;
}

SHORT GetKeyState(int virtualKey)
{
    Qt::KeyboardModifier modifier;
    switch (static_cast<UINT>(virtualKey)) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
        modifier = Qt::ShiftModifier;
        break;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
        modifier = Qt::ControlModifier;
        break;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
        modifier = Qt::AltModifier;
        break;
    default:
        return 0;
    }
    // A key that is down reads as 0x8000 in a SHORT. The low toggle bit is never set.
    return (QGuiApplication::queryKeyboardModifiers() & modifier) ? SHORT(-32768) : SHORT(0);
}

bool IsContextMenuKey(const QKeyEvent& event)
{
    // The keypad modifier is masked off, so F10 reported with it still counts. Any other modifier
    // added to Shift makes it not count.
    return event.key() == Qt::Key_F10
        && (event.modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
}
