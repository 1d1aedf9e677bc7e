/*
 * Finds the browser's Favorites folder through the shell and decodes the binary "Order" registry
 * value of a Favorites folder into entry names and menu positions. GetMenuOrder opens the folder's
 * key, reads the value in two queries (size, then bytes) and walks its entries. PathFromItemIdList
 * turns each entry's item identifier list into a path, and GetItemName reduces that path to the
 * entry's name. A key holder closes the key on every return.
 */
#include "model/IEFavorites.h"

#include "foundation/PathUtils.h"
#include "platform/files/SpecialFolders.h"
#include "platform/errors/WinError.h"
#include "platform/window/Wnd.h"
#include "platform/settings/WinReg.h"
#include "platform/afx/App.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

const char kMenuOrderKey[]
    = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Favorites";

// Closes an open registry key on every path.
class CRegKeyHolder
{
public:
    ~CRegKeyHolder()
    {
        if (key)
            RegCloseKey(key);
    }
    HKEY key = nullptr;
};

// Little-endian: the bytes 01 00 00 00 give 1.
std::uint32_t ReadUInt32(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8)
        | (static_cast<std::uint32_t>(bytes[2]) << 16)
        | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// The path named by a shell item identifier list of file-system items:
// each item's name (the zero-terminated name 14 bytes into the item) joined
// with '/'. "" for a list with an item of another kind or one that runs
// past `size`.
CString PathFromItemIdList(const unsigned char* list, std::size_t size)
{
    constexpr std::size_t kNameOffset = 14;
    std::string path;
    std::size_t pos = 0;
    for (;;) {
        // The subtraction cannot wrap: each step adds an itemSize already checked to fit in size -
        // pos.
        if (size - pos < 2)
            return CString();
        std::size_t itemSize = list[pos] | (static_cast<std::size_t>(list[pos + 1]) << 8);
        if (itemSize == 0)
            break;
        // An item of 14 bytes or less has no room for a name, and one whose type bits (mask 0x70)
        // are not 0x30 is of another kind.
        if (itemSize <= kNameOffset || itemSize > size - pos || (list[pos + 2] & 0x70) != 0x30)
            return CString();
        const char* name = reinterpret_cast<const char*>(list + pos + kNameOffset);
        std::size_t length = strnlen(name, itemSize - kNameOffset);
        // A name that fills the item without a terminator makes the whole list unreadable.
        if (length == itemSize - kNameOffset)
            return CString();
        if (!path.empty())
            path += kPathSeparator;
        path.append(name, length);
        pos += itemSize;
    }
    return CString(path);
}

} // namespace

MenuOrderList CIEFavorites::GetMenuOrder(const CString& folder)
{
    MenuOrderList order;
    CString keyPath = kMenuOrderKey;
    if (!folder.IsEmpty()) {
        // The key nests as the folders do.
        CString nested = folder;
        nested.Replace('/', '\\');
        keyPath += '\\' + nested;
    }
    CRegKeyHolder holder;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_READ | KEY_WRITE, &holder.key)
        != ERROR_SUCCESS)
        return order;
    DWORD size = 0;
    // The first query asks only for the size; a value of 12 bytes or less holds no entry.
    if (RegQueryValueExA(holder.key, "Order", nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS
        || size <= 12)
        return order;
    std::string value(size, '\0');
    if (RegQueryValueExA(
            holder.key, "Order", nullptr, nullptr, reinterpret_cast<BYTE*>(value.data()), &size)
            != ERROR_SUCCESS
        || size <= 12)
        return order;
    const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
    // The second query may report fewer bytes than the first, so the walk stops at the smaller.
    const std::size_t end = std::min<std::size_t>(size, value.size());
    // Each entry: its size, its menu position, then the item identifier
    // list; every read stays inside the value.
    std::size_t entry = static_cast<std::size_t>(ReadUInt32(bytes)) + 12;
    // Example: when the first 4 bytes hold 8, the first entry starts at 20, and an entry of size
    // 30 puts the next one at 50. A zero or overrunning size ends the walk.
    while (entry < end && end - entry >= 8) {
        std::size_t entrySize = ReadUInt32(bytes + entry);
        if (entrySize == 0 || entrySize > end - entry)
            break;
        auto position = static_cast<std::int32_t>(ReadUInt32(bytes + entry + 4));
        if (entrySize > 8) {
            CString path = PathFromItemIdList(bytes + entry + 8, entrySize - 8);
            if (!path.IsEmpty())
                order.emplace_back(GetItemName(path), position);
        }
        entry += entrySize;
    }
    return order;
}

CString CIEFavorites::GetFavoritesPath()
{
    char path[MAX_PATH] = {};
    CWnd* mainWindow = AfxGetMainWnd();
    if (!SHGetSpecialFolderPathA(
            mainWindow ? mainWindow->GetSafeHwnd() : nullptr, path, CSIDL_FAVORITES, FALSE))
        return CString();
    CString folder = path;
    AddTrailingChar(folder, kPathSeparator);
    return folder;
}

CString CIEFavorites::GetItemName(const CString& path)
{
    CString name = path;
    RemoveTrailingBackslash(name);
    name = GetFileNamePart(name);
    int dot = name.ReverseFind('.');
    return dot >= 0 ? name.Left(dot) : name;
}
