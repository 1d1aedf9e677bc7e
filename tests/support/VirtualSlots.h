// The slot of a virtual operation in its class's table, for tests that pin
// the order in which interfaces declare their operations.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

// On this ABI a pointer to a virtual member function holds one plus the byte
// offset of the function's entry in the table of virtual operations; a
// virtual destructor takes two entries where it is declared.
template <typename Member> long SlotOf(Member member)
{
    static_assert(sizeof(Member) == 2 * sizeof(std::uintptr_t));
    std::uintptr_t raw[2];
    std::memcpy(raw, &member, sizeof raw);
    EXPECT_EQ(raw[0] % sizeof(void*), 1u) << "not a virtual operation";
    return static_cast<long>((raw[0] - 1) / sizeof(void*));
}

inline void ExpectConsecutiveFrom(long first, const std::vector<long>& slots)
{
    for (std::size_t i = 0; i < slots.size(); ++i)
        EXPECT_EQ(slots[i], first + static_cast<long>(i)) << "operation " << i;
}
