#include "platform/x11/KeySyms.h"

#include "platform/ui/VirtualKeys.h"

#include <utility>

// X11's headers last: their macros (None, Bool, Status) would break Qt's.
#include <X11/X.h>
#include <X11/keysym.h>

namespace {

// Virtual keys that are no letter, digit, numeric-pad digit or function key;
// where one keysym stands for two codes (Shift and its left form), the first
// entry is the code a keysym gives.
const std::pair<UINT, KeySym> kKeys[] = {
    {VK_BACK, XK_BackSpace},
    {VK_TAB, XK_Tab},
    {VK_RETURN, XK_Return},
    {VK_SHIFT, XK_Shift_L},
    {VK_CONTROL, XK_Control_L},
    {VK_MENU, XK_Alt_L},
    {VK_PAUSE, XK_Pause},
    {VK_CAPITAL, XK_Caps_Lock},
    {VK_ESCAPE, XK_Escape},
    {VK_SPACE, XK_space},
    {VK_PRIOR, XK_Prior},
    {VK_NEXT, XK_Next},
    {VK_END, XK_End},
    {VK_HOME, XK_Home},
    {VK_LEFT, XK_Left},
    {VK_UP, XK_Up},
    {VK_RIGHT, XK_Right},
    {VK_DOWN, XK_Down},
    {VK_SNAPSHOT, XK_Print},
    {VK_INSERT, XK_Insert},
    {VK_DELETE, XK_Delete},
    {VK_LWIN, XK_Super_L},
    {VK_RWIN, XK_Super_R},
    {VK_APPS, XK_Menu},
    {VK_MULTIPLY, XK_KP_Multiply},
    {VK_ADD, XK_KP_Add},
    {VK_SUBTRACT, XK_KP_Subtract},
    {VK_DECIMAL, XK_KP_Decimal},
    {VK_DIVIDE, XK_KP_Divide},
    {VK_NUMLOCK, XK_Num_Lock},
    {VK_SCROLL, XK_Scroll_Lock},
    {VK_LSHIFT, XK_Shift_L},
    {VK_RSHIFT, XK_Shift_R},
    {VK_LCONTROL, XK_Control_L},
    {VK_RCONTROL, XK_Control_R},
    {VK_LMENU, XK_Alt_L},
    {VK_RMENU, XK_Alt_R},
    {VK_OEM_1, XK_semicolon},
    {VK_OEM_PLUS, XK_equal},
    {VK_OEM_COMMA, XK_comma},
    {VK_OEM_MINUS, XK_minus},
    {VK_OEM_PERIOD, XK_period},
    {VK_OEM_2, XK_slash},
    {VK_OEM_3, XK_grave},
    {VK_OEM_4, XK_bracketleft},
    {VK_OEM_5, XK_backslash},
    {VK_OEM_6, XK_bracketright},
    {VK_OEM_7, XK_apostrophe},
};

// The unshifted symbols of a Japanese keyboard that a US keyboard types
// only with Shift, with the codes Windows gives those keys, which stored
// hot keys hold.
const std::pair<KeySym, UINT> kJapaneseKeys[] = {
    {XK_asciicircum, VK_OEM_7},
    {XK_at, VK_OEM_3},
    {XK_colon, VK_OEM_1},
};

} // namespace

unsigned long VirtualKeyToKeySym(UINT virtualKey)
{
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return XK_a + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9')
        return XK_0 + (virtualKey - '0');
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9)
        return XK_KP_0 + (virtualKey - VK_NUMPAD0);
    if (virtualKey >= VK_F1 && virtualKey <= VK_F24)
        return XK_F1 + (virtualKey - VK_F1);
    for (const auto& key : kKeys) {
        if (key.first == virtualKey)
            return key.second;
    }
    return NoSymbol;
}

UINT KeySymToVirtualKey(unsigned long keySym)
{
    if (keySym >= XK_a && keySym <= XK_z)
        return static_cast<UINT>('A' + (keySym - XK_a));
    if (keySym >= XK_A && keySym <= XK_Z)
        return static_cast<UINT>(keySym);
    if (keySym >= XK_0 && keySym <= XK_9)
        return static_cast<UINT>(keySym);
    if (keySym >= XK_KP_0 && keySym <= XK_KP_9)
        return VK_NUMPAD0 + static_cast<UINT>(keySym - XK_KP_0);
    if (keySym >= XK_F1 && keySym <= XK_F24)
        return VK_F1 + static_cast<UINT>(keySym - XK_F1);
    for (const auto& key : kKeys) {
        if (key.second == keySym)
            return key.first;
    }
    for (const auto& key : kJapaneseKeys) {
        if (key.first == keySym)
            return key.second;
    }
    return 0;
}

UINT KeyToVirtualKey(unsigned long unshifted, unsigned long shifted)
{
    if (unshifted == XK_backslash && shifted == XK_underscore)
        return VK_OEM_102;
    // A Japanese keyboard's ";" key (Shift gives "+") is Windows' plus key;
    // its ":" key has the code of a US keyboard's ";" key.
    if (unshifted == XK_semicolon && shifted == XK_plus)
        return VK_OEM_PLUS;
    return KeySymToVirtualKey(unshifted);
}
