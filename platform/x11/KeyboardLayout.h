// The keyboard's layout as the X server holds it (internal to x11/): which
// key gives a virtual key and what a key types. What the symbols mean as
// virtual keys is KeySyms'. Include it after Qt's headers: Xlib's macros
// (None, Bool, Status) would break them.
#pragma once

#include "platform/WinTypes.h"

#include <array>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace quibel_platform {

// The keyboard's layout as the server holds it at the moment: read afresh for
// each look-up, since the user may switch layouts while the program runs and
// look-ups are few (a key typed into a hot-key control, a key registered or
// synthesised). A key is known by what it types without Shift in the layout
// in use, else in the first layout (a Latin one beside a Cyrillic one).
class CKeyboardLayout
{
public:
    explicit CKeyboardLayout(Display* display);
    ~CKeyboardLayout();
    CKeyboardLayout(const CKeyboardLayout&) = delete;
    CKeyboardLayout& operator=(const CKeyboardLayout&) = delete;

    UINT VirtualKeyOf(KeyCode code) const;
    // The key that gives the virtual key; a numeric-pad digit, which its key
    // types only with Num Lock, is looked up among every key's symbols.
    KeyCode KeyCodeOf(UINT virtualKey) const;
    KeySym UnshiftedOf(UINT virtualKey) const;

private:
    std::vector<int> Groups() const;
    UINT VirtualKeyAt(KeyCode code, int group) const;
    // What the key types at the shift level (0 without Shift, 1 with it).
    KeySym Symbol(KeyCode code, int group, int level) const;

    Display* m_display;
    XkbDescPtr m_xkb;
    std::array<int, 2> m_groups {0, 0};
};

} // namespace quibel_platform
