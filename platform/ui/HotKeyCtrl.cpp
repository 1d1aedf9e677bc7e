#include "platform/ui/HotKeyCtrl.h"

#include "platform/text/QtText.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/x11/X11Input.h"

#include <QKeyEvent>

namespace {

bool IsModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt
        || key == Qt::Key_Meta || key == Qt::Key_AltGr;
}

// With Shift held the keyboard reports the shifted symbol of a key; the hot
// key is the key itself. Where the key's own layout cannot be asked (no X
// server), the shifted symbols are read as a US keyboard has them.
int UnshiftedKey(int key)
{
    static const char kShifted[] = "!@#$%^&*()_+{}|:\"<>?~";
    static const char kPlain[] = "1234567890-=[]\\;',./`";
    for (int i = 0; kShifted[i]; ++i) {
        if (key == static_cast<unsigned char>(kShifted[i]))
            return static_cast<unsigned char>(kPlain[i]);
    }
    return key;
}

constexpr Qt::KeyboardModifiers kHotKeyModifiers
    = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// The combination as the user's keyboard shows it: a key of the main
// keyboard by the character it types without Shift in the layout in use.
QKeySequence ShownSequence(UINT modifiers, UINT virtualKey)
{
    const QKeySequence sequence = HotKeyToKeySequence(modifiers, virtualKey);
    if (sequence.isEmpty() || (sequence[0].keyboardModifiers() & Qt::KeypadModifier))
        return sequence;
    const char32_t character = LayoutCharacterOfVirtualKey(virtualKey);
    if (character == 0 || character > 0xFFFF)
        return sequence;
    const int key = QChar(static_cast<char16_t>(character)).toUpper().unicode();
    return QKeySequence(QKeyCombination(sequence[0].keyboardModifiers(), Qt::Key(key)));
}

} // namespace

CHotKeyCtrl::CHotKeyCtrl(QWidget* parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    ShowKey();
}

void CHotKeyCtrl::SetHotKey(WORD virtualKey, WORD modifiers)
{
    m_virtualKey = virtualKey & 0xFF;
    // The extended-key flag only tells a key's place on the Windows keyboard.
    m_modifiers = virtualKey ? modifiers & (HOTKEYF_SHIFT | HOTKEYF_CONTROL | HOTKEYF_ALT) : 0;
    ShowKey();
}

DWORD CHotKeyCtrl::GetHotKey() const
{
    return static_cast<DWORD>(m_virtualKey | (m_modifiers << 8));
}

void CHotKeyCtrl::GetHotKey(WORD& virtualKey, WORD& modifiers) const
{
    virtualKey = m_virtualKey;
    modifiers = m_modifiers;
}

void CHotKeyCtrl::ShowKey(Qt::KeyboardModifiers held)
{
    QString text;
    if (held & kHotKeyModifiers) {
        // The combination is not complete yet: only its modifiers show.
        if (held & Qt::ControlModifier)
            text += QStringLiteral("Ctrl+");
        if (held & Qt::AltModifier)
            text += QStringLiteral("Alt+");
        if (held & Qt::ShiftModifier)
            text += QStringLiteral("Shift+");
    } else if (m_virtualKey) {
        text = ShownSequence(QtToHotKeyModifiers(HotKeyControlFlagsToQt(m_modifiers)), m_virtualKey)
                   .toString(QKeySequence::NativeText);
    }
    setText(text.isEmpty() ? ToQString("なし") : text);
}

void CHotKeyCtrl::keyPressEvent(QKeyEvent* event)
{
    int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & kHotKeyModifiers;
    if (IsModifierKey(key)) {
        ShowKey(modifiers);
        return;
    }
    if (modifiers == Qt::NoModifier) {
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return
            || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            event->ignore();
            return;
        }
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            SetHotKey(0, 0);
            return;
        }
    }
    const bool pad = event->modifiers() & Qt::KeypadModifier;
    // The key's own layout names it: on a Japanese keyboard Shift+2 types
    // '"', which a US keyboard types with the apostrophe's key.
    if (!pad && event->nativeScanCode() != 0) {
        if (const UINT virtualKey = VirtualKeyOfKeyCode(event->nativeScanCode())) {
            SetHotKey(static_cast<WORD>(virtualKey),
                static_cast<WORD>(QtToHotKeyControlFlags(modifiers)));
            return;
        }
    }
    if ((modifiers & Qt::ShiftModifier) && !pad)
        key = UnshiftedKey(key);
    UINT hotKeyModifiers = 0;
    UINT virtualKey = 0;
    if (!KeySequenceToHotKey(QKeySequence(QKeyCombination(event->modifiers(), Qt::Key(key))),
            &hotKeyModifiers, &virtualKey)) {
        return;
    }
    SetHotKey(static_cast<WORD>(virtualKey), static_cast<WORD>(QtToHotKeyControlFlags(modifiers)));
}

void CHotKeyCtrl::keyReleaseEvent(QKeyEvent* event)
{
    if (IsModifierKey(event->key()))
        ShowKey(event->modifiers() & kHotKeyModifiers);
}
