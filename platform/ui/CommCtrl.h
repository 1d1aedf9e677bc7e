// What the common controls share: the overlay bits of an item's state, which
// the list and the tree control keep alike.
#pragma once

#include "platform/WinTypes.h"

// Overlay image n (1 to 15) of an item as the bits of its state.
inline UINT INDEXTOOVERLAYMASK(UINT overlay)
{
    return overlay << 8;
}
