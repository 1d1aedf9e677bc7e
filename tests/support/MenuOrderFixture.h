// The Favorites menu order as the browser stores it: an "Order" value of
// binary entries (size, menu position, item identifier list) under the menu
// order key of each folder.
#pragma once

#include "platform/errors/WinError.h"
#include "platform/settings/WinReg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace menuorder {

inline const char kMenuOrderKey[]
    = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Favorites";

inline std::string UInt32(std::uint32_t value)
{
    return std::string {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
        static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
}

// One file-system item: its size, kind 0x32, fixed fields, the name.
inline std::string Item(const std::string& name)
{
    std::string item = std::string(12, '\0') + name + '\0';
    item[0] = '\x32';
    std::size_t size = item.size() + 2;
    return std::string {static_cast<char>(size & 0xFF), static_cast<char>(size >> 8)} + item;
}

inline std::string Entry(std::int32_t position, const std::string& items)
{
    std::string body = UInt32(static_cast<std::uint32_t>(position)) + items + std::string(2, '\0');
    return UInt32(static_cast<std::uint32_t>(body.size() + 4)) + body;
}

// The header: the first number plus 12 is where the entries begin.
inline std::string Order(const std::string& entries)
{
    return UInt32(4) + std::string(12, '\0') + entries;
}

inline void WriteOrder(const std::string& key, const std::string& value)
{
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                  &handle, nullptr),
        ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(handle, "Order", 0, REG_BINARY,
                  reinterpret_cast<const BYTE*>(value.data()), static_cast<DWORD>(value.size())),
        ERROR_SUCCESS);
    RegCloseKey(handle);
}

} // namespace menuorder
