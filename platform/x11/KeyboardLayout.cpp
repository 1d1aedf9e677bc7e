// Keys by the keyboard's layout in use: the virtual key of a key the user
// pressed, the character a virtual key's key types, and key strokes
// synthesised on the key that gives a virtual key (XTest). Hot keys grab
// their keys through the same layout in X11HotKeys; the tables of symbols
// and virtual keys are KeySyms'.
#include "platform/x11/X11Input.h"

#include "platform/x11/KeySyms.h"

// X11's headers last: their macros (None, Bool, Status) would break Qt's.
#include "platform/x11/KeyboardLayout.h"
#include "platform/x11/X11Connection.h"

#include <X11/extensions/XTest.h>

using namespace quibel_platform;

CKeyboardLayout::CKeyboardLayout(Display* display)
    : m_display(display)
    , m_xkb(XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd))
{
    XkbStateRec state {};
    if (XkbGetState(display, XkbUseCoreKbd, &state) == Success)
        m_groups = {state.group, 0};
}

CKeyboardLayout::~CKeyboardLayout()
{
    if (m_xkb)
        XkbFreeKeyboard(m_xkb, 0, True);
}

UINT CKeyboardLayout::VirtualKeyOf(KeyCode code) const
{
    for (int group : Groups()) {
        if (UINT virtualKey = VirtualKeyAt(code, group))
            return virtualKey;
    }
    return 0;
}

KeyCode CKeyboardLayout::KeyCodeOf(UINT virtualKey) const
{
    if (m_xkb) {
        for (int group : Groups()) {
            for (int code = m_xkb->min_key_code; code <= m_xkb->max_key_code; ++code) {
                if (VirtualKeyAt(static_cast<KeyCode>(code), group) == virtualKey)
                    return static_cast<KeyCode>(code);
            }
        }
    }
    const KeySym symbol = VirtualKeyToKeySym(virtualKey);
    return symbol == NoSymbol ? 0 : XKeysymToKeycode(m_display, symbol);
}

KeySym CKeyboardLayout::UnshiftedOf(UINT virtualKey) const
{
    const KeyCode code = KeyCodeOf(virtualKey);
    for (int group : Groups()) {
        if (VirtualKeyAt(code, group) == virtualKey)
            return Symbol(code, group, 0);
    }
    return NoSymbol;
}

std::vector<int> CKeyboardLayout::Groups() const
{
    if (m_groups[0] == m_groups[1])
        return {m_groups[0]};
    return {m_groups[0], m_groups[1]};
}

UINT CKeyboardLayout::VirtualKeyAt(KeyCode code, int group) const
{
    return KeyToVirtualKey(Symbol(code, group, 0), Symbol(code, group, 1));
}

KeySym CKeyboardLayout::Symbol(KeyCode code, int group, int level) const
{
    if (!m_xkb || code < m_xkb->min_key_code || code > m_xkb->max_key_code)
        return NoSymbol;
    if (group >= XkbKeyNumGroups(m_xkb, code) || level >= XkbKeyGroupWidth(m_xkb, code, group))
        return NoSymbol;
    return XkbKeySymEntry(m_xkb, code, level, group);
}

void keybd_event(BYTE virtualKey, BYTE, DWORD flags, ULONG_PTR)
{
    CX11Connection* connection = CX11Connection::Instance();
    if (!connection)
        return;
    Display* display = connection->display();
    const KeyCode keyCode = CKeyboardLayout(display).KeyCodeOf(virtualKey);
    if (keyCode == 0)
        return;
    XTestFakeKeyEvent(display, keyCode, (flags & KEYEVENTF_KEYUP) ? False : True, CurrentTime);
    XFlush(display);
    connection->ScheduleDrain();
}

UINT VirtualKeyOfKeyCode(UINT keyCode)
{
    CX11Connection* connection = CX11Connection::Instance();
    if (!connection || keyCode > 255)
        return 0;
    return CKeyboardLayout(connection->display()).VirtualKeyOf(static_cast<KeyCode>(keyCode));
}

char32_t LayoutCharacterOfVirtualKey(UINT virtualKey)
{
    CX11Connection* connection = CX11Connection::Instance();
    if (!connection)
        return 0;
    const KeySym symbol = CKeyboardLayout(connection->display()).UnshiftedOf(virtualKey);
    // Latin-1 keysyms are their characters; others carry the character above
    // 0x1000000.
    if ((symbol >= 0x21 && symbol <= 0x7E) || (symbol >= 0xA1 && symbol <= 0xFF))
        return static_cast<char32_t>(symbol);
    if (symbol > 0x1000020 && symbol <= 0x110FFFF)
        return static_cast<char32_t>(symbol - 0x1000000);
    return 0;
}
