// Virtual keys against the X keysyms a key shows when pressed without Shift.
// Virtual keys name keys, not characters: a key is known by what it types
// unshifted on the user's own layout, so Shift+2 is the key 2 whatever
// symbol Shift gives it there. Kept apart from the X connection so that the
// tables can be read and tested without a display.
#pragma once

#include "platform/WinTypes.h"

// The keysym that stands for the virtual key on a US keyboard; 0 (NoSymbol)
// for a code without one.
unsigned long VirtualKeyToKeySym(UINT virtualKey);
// The virtual key of a key that shows the keysym unshifted; 0 for none. The
// symbols that only a Japanese keyboard shows unshifted take the codes
// Windows gives those keys (its "^" the US apostrophe's key, its "@" the US
// grave's, its ":" the US ";"'s), so that no two keys of one layout share a
// code.
UINT KeySymToVirtualKey(unsigned long keySym);
// The virtual key of a key by what it types without and with Shift; 0 for
// none. A Japanese keyboard has two keys that type a backslash: the one
// whose Shift gives "_" (beside the right Shift) is VK_OEM_102, the other
// keeps VK_OEM_5, so that each key has a code of its own; its ";" key
// (Shift gives "+") is VK_OEM_PLUS, as on Windows.
UINT KeyToVirtualKey(unsigned long unshifted, unsigned long shifted);
