/*
 * Puts LoadLibraryA, GetProcAddress and FreeLibrary over dlopen, dlsym and dlclose. Each library
 * that dlopen returns has one entry in a process-wide table, found by a made-up handle value and
 * counting the loads not yet freed. Loading a library already in the table returns its handle
 * again. Every function takes the table's mutex.
 */
#include "platform/DynamicLibrary.h"

#include "platform/CodePage.h"
#include "platform/WinError.h"

#include <dlfcn.h>

#include <mutex>
#include <unordered_map>

namespace {

constexpr std::uintptr_t kHandleTag = std::uintptr_t(0x4D) << 40;

struct Module
{
    void* library = nullptr;
    int loads = 0;
};

struct ModuleTable
{
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, Module> modules;
    std::uintptr_t next = 1;
};

ModuleTable& Modules()
{
    // Never deleted, so the table still exists for calls made while static objects are destroyed.
    static ModuleTable* table = new ModuleTable;
    return *table;
}

} // namespace

HMODULE LoadLibraryA(LPCSTR path)
{
    if (!path || !*path) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // RTLD_NOW resolves every symbol now, so a missing one fails this load rather than a later
    // call.
    void* library = dlopen(ToFileSystemPath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ModuleTable& table = Modules();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (auto& entry : table.modules) {
        if (entry.second.library == library) {
            // dlopen counted this load too; FreeLibrary gives it back.
            ++entry.second.loads;
            return reinterpret_cast<HMODULE>(entry.first);
        }
    }
    // The first handle is 0x4D0000000004: the tag, with the counter above the two low bits.
    std::uintptr_t value = kHandleTag | (table.next++ << 2);
    table.modules.emplace(value, Module {library, 1});
    return reinterpret_cast<HMODULE>(value);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    ModuleTable& table = Modules();
    // Held across dlsym so that no FreeLibrary unloads the library meanwhile.
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.modules.find(reinterpret_cast<std::uintptr_t>(module));
    if (it == table.modules.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* symbol = name ? dlsym(it->second.library, name) : nullptr;
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module)
{
    void* library = nullptr;
    {
        ModuleTable& table = Modules();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.modules.find(reinterpret_cast<std::uintptr_t>(module));
        if (it == table.modules.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        library = it->second.library;
        // The entry goes only with the last load, but each call still dlcloses once, matching one
        // dlopen.
        if (--it->second.loads == 0)
            table.modules.erase(it);
    }
    dlclose(library);
    return TRUE;
}
