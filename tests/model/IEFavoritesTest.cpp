/*
 * Checks CIEFavorites. GetMenuOrder walks the stored order value of a folder and lists each
 * entry's item name, extension removed, with its position, stopping at the first damaged entry.
 * GetFavoritesPath and GetItemName turn paths into the folder path and item names.
 */
#include "model/IEFavorites.h"
#include "platform/errors/WinError.h"
#include "platform/settings/WinReg.h"
#include "support/MenuOrderFixture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace menuorder;

TEST(IEFavoritesTest, MenuOrderListsNamesAndPositions)
{
    CIEFavorites favorites;
    // A folder with no stored value gives an empty list.
    EXPECT_TRUE(favorites.GetMenuOrder("").empty()) << "never ordered";

    WriteOrder(kMenuOrderKey,
        Order(Entry(2, Item("Example Site.url")) + Entry(0, Item("News"))
            + Entry(1, Item("Sub") + Item("Rel 1.2 notes"))));
    MenuOrderList order = favorites.GetMenuOrder("");
    // The entry holding two items is listed by its last item, cut at the last dot, so "Rel 1.2
    // notes" gives "Rel 1".
    EXPECT_EQ(order, (MenuOrderList {{"Example Site", 2}, {"News", 0}, {"Rel 1", 1}}));

    // A "/" in the folder name reads the nested key, and the parent "News" has no value of its
    // own.
    WriteOrder(std::string(kMenuOrderKey) + "\\News\\Local", Order(Entry(5, Item("Town.url"))));
    EXPECT_EQ(favorites.GetMenuOrder("News/Local"), (MenuOrderList {{"Town", 5}}));
    EXPECT_TRUE(favorites.GetMenuOrder("News").empty());
}

TEST(IEFavoritesTest, DamagedOrderValuesEndTheWalkInsideTheValue)
{
    CIEFavorites favorites;
    const std::string good = Entry(3, Item("A.url"));
    std::string oversized = Entry(4, Item("B.url"));
    // The first four bytes, the entry's size, now claim 5000 bytes, which reaches past the value.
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
        WriteOrder(std::string(kMenuOrderKey) + "\\Damaged", test.value);
        EXPECT_EQ(favorites.GetMenuOrder("Damaged"), test.order) << test.name;
    }
}

TEST(IEFavoritesTest, FavoritesFolderIsNeverTheRoot)
{
    std::filesystem::path home = std::getenv("HOME");
    std::filesystem::remove_all(home / "Favorites");
    // A missing Favorites folder gives "" and is not created.
    EXPECT_EQ(CIEFavorites::GetFavoritesPath(), "") << "missing, and not created";
    std::filesystem::create_directory(home / "Favorites");
    EXPECT_EQ(CIEFavorites::GetFavoritesPath(), CString((home / "Favorites").string() + "/"));
    std::filesystem::remove_all(home / "Favorites");

    // A trailing slash is dropped before the name is taken.
    EXPECT_EQ(CIEFavorites::GetItemName("/f/News/"), "News");
    EXPECT_EQ(CIEFavorites::GetItemName("Site.url"), "Site");
    EXPECT_EQ(CIEFavorites::GetItemName("/f/Rel 1.2 notes"), "Rel 1");
    EXPECT_EQ(CIEFavorites::GetItemName("/f/表.url"), "表");
}

} // namespace
