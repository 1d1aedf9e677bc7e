/*
 * Hands out and looks up handles for windows outside this process. One table under one mutex maps
 * each window's key to an odd handle value and each value to its window object.
 * ForeignWindowHandle registers or refreshes a window, and FindForeignWindow turns a handle back
 * into it. Nothing here removes an entry.
 */
#include "platform/ipc/ForeignWindow.h"

#include <map>
#include <mutex>
#include <unordered_map>

namespace quibel_platform {

namespace {

struct ForeignTable
{
    std::mutex mutex;
    std::map<std::string, std::uintptr_t> byKey;
    std::unordered_map<std::uintptr_t, std::shared_ptr<CForeignWindow>> byHandle;
    // Starts odd and steps by two, so every value handed out stays odd: 0x20001, 0x20003, and so
    // on.
    std::uintptr_t next = 0x20001;
};

ForeignTable& Table()
{
    static ForeignTable* table = new ForeignTable;
    return *table;
}

} // namespace

HWND ForeignWindowHandle(const std::shared_ptr<CForeignWindow>& window)
{
    ForeignTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.byKey.find(window->Key());
    if (found != table.byKey.end()) {
        // A known key keeps its handle, and the newer object replaces the older one behind it.
        table.byHandle[found->second] = window;
        return reinterpret_cast<HWND>(found->second);
    }
    std::uintptr_t value = table.next;
    table.next += 2;
    table.byKey[window->Key()] = value;
    table.byHandle[value] = window;
    return reinterpret_cast<HWND>(value);
}

std::shared_ptr<CForeignWindow> FindForeignWindow(HWND window)
{
    auto value = reinterpret_cast<std::uintptr_t>(window);
    // Even values are this process's own handles and are never looked up here.
    if ((value & 1) == 0)
        return nullptr;
    ForeignTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.byHandle.find(value);
    return found == table.byHandle.end() ? nullptr : found->second;
}

} // namespace quibel_platform
