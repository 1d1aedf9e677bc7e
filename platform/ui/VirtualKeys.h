// Keys as the settings and resources store them (virtual-key codes with the
// MOD_* flags of hot keys, the HOTKEYF_* flags of the hot-key control and the
// F* flags of accelerators) and as Qt knows them. Letters, digits and the
// punctuation keys follow the US layout, as the virtual-key codes do.
#pragma once

#include "platform/WinTypes.h"

#include <QKeySequence>

class QKeyEvent;

constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_SNAPSHOT = 0x2C;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_LWIN = 0x5B;
constexpr UINT VK_RWIN = 0x5C;
constexpr UINT VK_APPS = 0x5D;
constexpr UINT VK_NUMPAD0 = 0x60;
constexpr UINT VK_NUMPAD9 = 0x69;
constexpr UINT VK_MULTIPLY = 0x6A;
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_DECIMAL = 0x6E;
constexpr UINT VK_DIVIDE = 0x6F;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F2 = 0x71;
constexpr UINT VK_F3 = 0x72;
constexpr UINT VK_F4 = 0x73;
constexpr UINT VK_F5 = 0x74;
constexpr UINT VK_F6 = 0x75;
constexpr UINT VK_F7 = 0x76;
constexpr UINT VK_F8 = 0x77;
constexpr UINT VK_F9 = 0x78;
constexpr UINT VK_F10 = 0x79;
constexpr UINT VK_F11 = 0x7A;
constexpr UINT VK_F12 = 0x7B;
constexpr UINT VK_F24 = 0x87;
constexpr UINT VK_NUMLOCK = 0x90;
constexpr UINT VK_SCROLL = 0x91;
constexpr UINT VK_LSHIFT = 0xA0;
constexpr UINT VK_RSHIFT = 0xA1;
constexpr UINT VK_LCONTROL = 0xA2;
constexpr UINT VK_RCONTROL = 0xA3;
constexpr UINT VK_LMENU = 0xA4;
constexpr UINT VK_RMENU = 0xA5;
constexpr UINT VK_OEM_1 = 0xBA;
constexpr UINT VK_OEM_PLUS = 0xBB;
constexpr UINT VK_OEM_COMMA = 0xBC;
constexpr UINT VK_OEM_MINUS = 0xBD;
constexpr UINT VK_OEM_PERIOD = 0xBE;
constexpr UINT VK_OEM_2 = 0xBF;
constexpr UINT VK_OEM_3 = 0xC0;
constexpr UINT VK_OEM_4 = 0xDB;
constexpr UINT VK_OEM_5 = 0xDC;
constexpr UINT VK_OEM_6 = 0xDD;
constexpr UINT VK_OEM_7 = 0xDE;
constexpr UINT VK_OEM_102 = 0xE2;

// RegisterHotKey's modifiers.
constexpr UINT MOD_ALT = 0x0001;
constexpr UINT MOD_CONTROL = 0x0002;
constexpr UINT MOD_SHIFT = 0x0004;
constexpr UINT MOD_WIN = 0x0008;
// The hot-key control's modifier flags.
constexpr UINT HOTKEYF_SHIFT = 0x01;
constexpr UINT HOTKEYF_CONTROL = 0x02;
constexpr UINT HOTKEYF_ALT = 0x04;
constexpr UINT HOTKEYF_EXT = 0x08;

// The Qt key of a virtual key; 0 for a code without one. Modifier keys give
// Qt's modifier keys (Key_Control, ...).
int VirtualKeyToQtKey(UINT virtualKey);
// The virtual key of a Qt key (letters of either case), on the main
// keyboard where the numeric pad has the same key; 0 for none.
UINT QtKeyToVirtualKey(int qtKey);

Qt::KeyboardModifiers HotKeyModifiersToQt(UINT modifiers);
UINT QtToHotKeyModifiers(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers HotKeyControlFlagsToQt(UINT flags);
UINT QtToHotKeyControlFlags(Qt::KeyboardModifiers modifiers);

// A stored hot key (MOD_* flags and a virtual key) as a key sequence; empty
// for a key without a Qt key. A key of the numeric pad carries Qt's keypad
// modifier.
QKeySequence HotKeyToKeySequence(UINT modifiers, UINT virtualKey);
// The first key of the sequence as MOD_* flags and a virtual key (the
// numeric pad's when the sequence has Qt's keypad modifier, the main
// keyboard's otherwise); FALSE when the sequence is empty or its key has no
// virtual key.
BOOL KeySequenceToHotKey(const QKeySequence& sequence, UINT* modifiers, UINT* virtualKey);

// Shift+F10: the system opens the focused window's context menu for it, as
// for the Menu key, which Qt already turns into a keyboard's context menu.
bool IsContextMenuKey(const QKeyEvent& event);

// A key's state as the system's key-state call gives it: the high bit is set
// while the key is down. Known for the modifier keys (Shift, Control, Alt,
// each side alike) as the application last saw them; any other key reads as
// up.
SHORT GetKeyState(int virtualKey);
