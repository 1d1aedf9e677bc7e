// The class library's list positions: an opaque value that walks a list
// from its head, null after the last element. Positions count elements from
// 1, so that the first element's position is not null.
#pragma once

#include <cstddef>
#include <vector>

// A place in one of the class library's lists; null once the list is
// walked through.
struct CListPosition;
using POSITION = CListPosition*;

namespace quibel_platform {

// The position of element `index` of a list of `size` elements; null past
// the end.
inline POSITION PositionOf(std::size_t index, std::size_t size)
{
    return index < size ? reinterpret_cast<POSITION>(index + 1) : nullptr;
}

// The element at `position`, moving `position` on to the next one; null for
// a position outside the list.
template <class T> T* TakeAt(const std::vector<T*>& list, POSITION& position)
{
    auto index = reinterpret_cast<std::size_t>(position);
    if (index == 0 || index > list.size()) {
        position = nullptr;
        return nullptr;
    }
    position = PositionOf(index, list.size());
    return list[index - 1];
}

} // namespace quibel_platform
