// The browser's Favorites folder and the order its Favorites menu gives the
// entries of each folder (the registry value "Order"), so that a converter
// walks the folder in menu order.
#pragma once

#include "platform/text/CString.h"

#include <cstdint>
#include <utility>
#include <vector>

// (entry name, menu position), in the order the registry value holds them.
using MenuOrderList = std::vector<std::pair<CString, std::int32_t>>;

class CIEFavorites
{
public:
    virtual ~CIEFavorites() = default;
    // The entries of `folder`, a path relative to the Favorites folder ("" for
    // the folder itself); empty when the menu was never ordered.
    virtual MenuOrderList GetMenuOrder(const CString& folder);

    // The Favorites folder with a trailing '/'; "" when there is none (never
    // the root folder, which a converter would otherwise walk).
    static CString GetFavoritesPath();
    // The last component of the path (one trailing '/' ignored) without its
    // extension: "News/" gives "News", "Site.url" gives "Site".
    static CString GetItemName(const CString& path);
};
