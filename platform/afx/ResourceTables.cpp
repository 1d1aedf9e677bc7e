/*
 * Process-wide tables that take the place of resources. The register functions store menu
 * templates, accelerator tables, toolbar templates and bitmap image paths under a module and id,
 * and the find functions copy them back out. Each kind is a ResourceKind, a map guarded by its own
 * mutex, so registrations and lookups from different threads are serialized. A null module means
 * the program's own module, which AfxGetResourceHandle also returns.
 */
#include "platform/afx/ResourceTables.h"

#include "platform/errors/WinError.h"
#include "platform/process/Module.h"

#include <map>
#include <mutex>

namespace {

constexpr DWORD kResourceNameNotFound = 1814; // ERROR_RESOURCE_NAME_NOT_FOUND

template <class T> struct ResourceKind
{
    std::mutex mutex;
    std::map<std::pair<HINSTANCE, UINT>, T> entries;

    void Register(HINSTANCE module, UINT id, T value)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Registering the same module and id again replaces the earlier entry.
        entries[{module ? module : GetModuleHandleA(nullptr), id}] = std::move(value);
    }
    BOOL Find(HINSTANCE module, UINT id, T& value)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = entries.find({module ? module : GetModuleHandleA(nullptr), id});
        // On a miss, the caller's value is left unchanged and the last error is set for callers
        // that read it.
        if (found == entries.end()) {
            SetLastError(kResourceNameNotFound);
            return FALSE;
        }
        // The caller gets its own copy, so later registrations do not change it.
        value = found->second;
        return TRUE;
    }
};

ResourceKind<std::vector<MenuTemplateEntry>>& Menus()
{
    // Allocated and never deleted, so the table can still be used while other static objects are
    // being destroyed.
    static auto* kind = new ResourceKind<std::vector<MenuTemplateEntry>>;
    return *kind;
}

ResourceKind<std::vector<ACCEL>>& Accelerators()
{
    static auto* kind = new ResourceKind<std::vector<ACCEL>>;
    return *kind;
}

ResourceKind<ToolBarTemplate>& ToolBars()
{
    static auto* kind = new ResourceKind<ToolBarTemplate>;
    return *kind;
}

ResourceKind<CString>& Bitmaps()
{
    static auto* kind = new ResourceKind<CString>;
    return *kind;
}

} // namespace

void RegisterMenuResource(HINSTANCE module, UINT id, std::vector<MenuTemplateEntry> entries)
{
    Menus().Register(module, id, std::move(entries));
}

void RegisterAcceleratorResource(HINSTANCE module, UINT id, std::vector<ACCEL> table)
{
    Accelerators().Register(module, id, std::move(table));
}

void RegisterToolBarResource(HINSTANCE module, UINT id, ToolBarTemplate toolBar)
{
    ToolBars().Register(module, id, std::move(toolBar));
}

void RegisterBitmapResource(HINSTANCE module, UINT id, CString imagePath)
{
    Bitmaps().Register(module, id, std::move(imagePath));
}

BOOL FindMenuResource(HINSTANCE module, UINT id, std::vector<MenuTemplateEntry>& entries)
{
    return Menus().Find(module, id, entries);
}

BOOL FindAcceleratorResource(HINSTANCE module, UINT id, std::vector<ACCEL>& table)
{
    return Accelerators().Find(module, id, table);
}

BOOL FindToolBarResource(HINSTANCE module, UINT id, ToolBarTemplate& toolBar)
{
    return ToolBars().Find(module, id, toolBar);
}

BOOL FindBitmapResource(HINSTANCE module, UINT id, CString& imagePath)
{
    return Bitmaps().Find(module, id, imagePath);
}

HINSTANCE AfxGetResourceHandle()
{
    // This is always the main program's module, so lookups through it never see entries registered
    // for other modules.
    return GetModuleHandleA(nullptr);
}
