#include "model/IEFavorites.h"
#include "platform/WinError.h"
#include "platform/WinReg.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const char kKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Favorites";

std::string UInt32(std::uint32_t value)
{
    return std::string {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
        static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
}

// One file-system item: its size, kind 0x32, fixed fields, the name.
std::string Item(const std::string& name)
{
    std::string item = std::string(12, '\0') + name + '\0';
    item[0] = '\x32';
    std::size_t size = item.size() + 2;
    return std::string {static_cast<char>(size & 0xFF), static_cast<char>(size >> 8)} + item;
}

std::string Entry(std::int32_t position, const std::string& items)
{
    std::string body = UInt32(static_cast<std::uint32_t>(position)) + items + std::string(2, '\0');
    return UInt32(static_cast<std::uint32_t>(body.size() + 4)) + body;
}

// The header: the first number plus 12 is where the entries begin.
std::string Order(const std::string& entries)
{
    return UInt32(4) + std::string(12, '\0') + entries;
}

void WriteOrder(const std::string& key, const std::string& value)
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

TEST(IEFavoritesTest, MenuOrderListsNamesAndPositions)
{
    CIEFavorites favorites;
    EXPECT_TRUE(favorites.GetMenuOrder("").empty()) << "never ordered";

    WriteOrder(kKey,
        Order(Entry(2, Item("Example Site.url")) + Entry(0, Item("News"))
            + Entry(1, Item("Sub") + Item("Rel 1.2 notes"))));
    MenuOrderList order = favorites.GetMenuOrder("");
    EXPECT_EQ(order, (MenuOrderList {{"Example Site", 2}, {"News", 0}, {"Rel 1", 1}}));

    WriteOrder(std::string(kKey) + "\\News\\Local", Order(Entry(5, Item("Town.url"))));
    EXPECT_EQ(favorites.GetMenuOrder("News/Local"), (MenuOrderList {{"Town", 5}}));
    EXPECT_TRUE(favorites.GetMenuOrder("News").empty());
}

TEST(IEFavoritesTest, DamagedOrderValuesEndTheWalkInsideTheValue)
{
    CIEFavorites favorites;
    const std::string good = Entry(3, Item("A.url"));
    std::string oversized = Entry(4, Item("B.url"));
    oversized.replace(0, 4, UInt32(5000));
    std::string unterminated
        = UInt32(4 + 4 + 20) + UInt32(7) + std::string("\x14\x00\x32", 3) + std::string(17, 'x');
    struct Case
    {
        const char* name;
        std::string value;
        MenuOrderList order;
    };
    const Case cases[] = {
        {"exactly 12 bytes", std::string(12, '\0'), {}},
        {"first entry past the end", UInt32(1000) + std::string(12, '\0') + good, {}},
        {"entry of size 0", Order(good + UInt32(0) + UInt32(9) + good), {{"A", 3}}},
        {"entry reaching past the end", Order(good + oversized), {{"A", 3}}},
        {"name without its zero", Order(unterminated + good), {{"A", 3}}},
        {"item of another kind",
            Order(Entry(1, std::string("\x10\x00\x1F", 3) + std::string(13, '\0')) + good),
            {{"A", 3}}},
    };
    for (const Case& test : cases) {
        WriteOrder(std::string(kKey) + "\\Damaged", test.value);
        EXPECT_EQ(favorites.GetMenuOrder("Damaged"), test.order) << test.name;
    }
}

TEST(IEFavoritesTest, FavoritesFolderIsNeverTheRoot)
{
    std::filesystem::path home = std::getenv("HOME");
    std::filesystem::remove_all(home / "Favorites");
    EXPECT_EQ(CIEFavorites::GetFavoritesPath(), "") << "missing, and not created";
    std::filesystem::create_directory(home / "Favorites");
    EXPECT_EQ(CIEFavorites::GetFavoritesPath(), CString((home / "Favorites").string() + "/"));
    std::filesystem::remove_all(home / "Favorites");

    EXPECT_EQ(CIEFavorites::GetItemName("/f/News/"), "News");
    EXPECT_EQ(CIEFavorites::GetItemName("Site.url"), "Site");
    EXPECT_EQ(CIEFavorites::GetItemName("/f/Rel 1.2 notes"), "Rel 1");
    EXPECT_EQ(CIEFavorites::GetItemName("/f/表.url"), "表");
}

} // namespace
