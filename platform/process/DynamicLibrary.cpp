#include "platform/process/DynamicLibrary.h"

#include "platform/errors/WinError.h"
#include "platform/process/ModuleTable.h"
#include "platform/text/CodePage.h"

#include <dlfcn.h>
#include <link.h>

#include <mutex>
#include <unordered_map>

namespace {

// What LoadLibrary holds of a library: the dynamic linker's handle and how
// many loads FreeLibrary must still give back.
struct LoadCount
{
    void* library = nullptr;
    int loads = 0;
};

struct LoadTable
{
    std::mutex mutex;
    std::unordered_map<HMODULE, LoadCount> loads;
};

LoadTable& Loads()
{
    static LoadTable* table = new LoadTable;
    return *table;
}

} // namespace

HMODULE LoadLibraryA(LPCSTR path)
{
    if (!path || !*path) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* library = dlopen(ToFileSystemPath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    struct link_map* map = nullptr;
    if (!library || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map) {
        if (library)
            dlclose(library);
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    HMODULE module = ModuleHandleFor(LoadedModule {map->l_addr, map->l_name ? map->l_name : ""});
    LoadTable& table = Loads();
    std::lock_guard<std::mutex> lock(table.mutex);
    LoadCount& count = table.loads[module];
    // dlopen counted this load too; FreeLibrary gives each one back.
    count.library = library;
    ++count.loads;
    return module;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    LoadTable& table = Loads();
    // Held across dlsym so that no FreeLibrary unloads the library meanwhile.
    std::lock_guard<std::mutex> lock(table.mutex);
    void* library = nullptr;
    auto it = table.loads.find(module);
    LoadedModule loaded;
    if (it != table.loads.end()) {
        library = it->second.library;
    } else if (ModuleFor(module, loaded)) {
        // A module found by GetModuleHandle: look it up without loading it again.
        library = dlopen(loaded.name.empty() ? nullptr : loaded.name.c_str(), RTLD_NOW | RTLD_NOLOAD);
    }
    if (!library) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* symbol = name ? dlsym(library, name) : nullptr;
    if (it == table.loads.end())
        dlclose(library);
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
        LoadTable& table = Loads();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.loads.find(module);
        if (it == table.loads.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        library = it->second.library;
        if (--it->second.loads == 0)
            table.loads.erase(it);
    }
    dlclose(library);
    return TRUE;
}
