/*
 * Keeps one string table per module handle in a mutex-guarded map. A null module is replaced by
 * the program's handle, so nullptr and GetModuleHandleA(nullptr) name the same table.
 */
#include "platform/process/StringResources.h"

#include "platform/errors/WinError.h"
#include "platform/process/Module.h"
#include "platform/text/Mbcs.h"

#include <mutex>

namespace {

constexpr DWORD kResourceNameNotFound = 1814; // ERROR_RESOURCE_NAME_NOT_FOUND

std::mutex g_mutex;
std::map<HINSTANCE, std::map<UINT, CString>> g_tables;

HINSTANCE ModuleOrProgram(HINSTANCE module)
{
    return module ? module : GetModuleHandleA(nullptr);
}

} // namespace

void RegisterStringTable(HINSTANCE module, std::map<UINT, CString> table)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_tables[ModuleOrProgram(module)] = std::move(table);
}

BOOL LoadResourceString(HINSTANCE module, UINT id, CString& text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto table = g_tables.find(ModuleOrProgram(module));
    if (table != g_tables.end()) {
        auto found = table->second.find(id);
        if (found != table->second.end()) {
            // Copied while the lock is held, since another thread may replace the table.
            text = found->second;
            return TRUE;
        }
    }
    SetLastError(kResourceNameNotFound);
    return FALSE;
}

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int bufferMax)
{
    if (!buffer || bufferMax <= 0)
        return 0;
    // The buffer is emptied before the lookup, so a missing string leaves an empty text and 0.
    buffer[0] = '\0';
    CString text;
    if (!LoadResourceString(module, id, text))
        return 0;
    return static_cast<int>(
        CopyWholeCharacters(text.Str(), buffer, static_cast<std::size_t>(bufferMax)));
}
