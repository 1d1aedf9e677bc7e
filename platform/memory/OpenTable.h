// The common shape of the program's open tables (linear probing over a
// power of two of slots): the tables of nodes an edit looks at and a list
// control's rows by their data. Keys are mostly addresses, aligned so that
// their low bits are alike: Fibonacci hashing takes a slot from the top
// bits of the key's product instead.
#pragma once

#include <cstddef>
#include <cstdint>

namespace opentable {

struct CSize
{
    std::size_t slots;
    // How far a key's product moves right to give its slot.
    int shift;
};

// At least `size` slots (and 16), a power of two.
inline CSize SizeFor(std::size_t size)
{
    CSize result {16, 60};
    while (result.slots < size) {
        result.slots *= 2;
        --result.shift;
    }
    return result;
}

inline std::size_t Home(std::uint64_t key, int shift)
{
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
}

inline std::size_t Next(std::size_t slot, std::size_t slots)
{
    return (slot + 1) & (slots - 1);
}

} // namespace opentable
