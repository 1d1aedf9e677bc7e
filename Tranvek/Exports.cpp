// The functions the editor binds by name. Each runs one operation on fresh
// objects and answers with a plain integer: nothing raises across.
#include "Tranvek/antenna/AntennaConv.h"
#include "Tranvek/antenna/AntennaPages.h"
#include "Tranvek/common/AbstractConv.h"
#include "Tranvek/favorites/FavoritesConv.h"
#include "Tranvek/netscape/BookmarkConv.h"
#include "Tranvek/plugin/IOConfig.h"
#include "Tranvek/plugin/TranvekApp.h"
#include "model/PluginInterface.h"

#include <algorithm>
#include <cstring>

#define TRANVEK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The names are short; the copy still never runs past the caller's buffer.
int CopyName(const CString& name, char* buffer)
{
    if (name.IsEmpty() || !buffer)
        return 1;
    const std::size_t length = std::min<std::size_t>(name.GetLength(), PLUGIN_NAME_BUFFER_SIZE - 1);
    std::memcpy(buffer, name.GetString(), length);
    buffer[length] = '\0';
    return 0;
}

const CDLLFunctionEntry* EntryAt(const CDLLFunctionTable& table, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= table.size())
        return nullptr;
    return &table[static_cast<std::size_t>(index)];
}

// One import or export: the settings are read before and written after,
// whatever the result, with the path the user last chose.
template <typename Run> int RunConversion(IOConfigValue pathValue, Run run)
{
    try {
        CAutoIOConfig settings;
        CIOConfig& config = CIOConfig::Instance();
        CString path = config.GetValue(pathValue);
        const int result = run(&path);
        config.SetValue(pathValue, path);
        return result;
    } catch (...) {
        // Only making the settings or the converter can get here (exhausted
        // memory): the conversions report their own failures.
        ShowPluginError(CPluginError(PLUGIN_ERROR));
        return PLUGIN_ERROR;
    }
}

int ImportBookmarks(int dialect, IOConfigValue pathValue, HGLOBAL* block)
{
    return RunConversion(pathValue, [&](CString* path) {
        CBookmarkConv converter(dialect);
        return converter.Import(block, path);
    });
}

int ExportBookmarks(int dialect, IOConfigValue pathValue, HGLOBAL block)
{
    return RunConversion(pathValue, [&](CString* path) {
        CBookmarkConv converter(dialect);
        return converter.Export(block, path);
    });
}

// One page request; a page that cannot be made or read answers 1.
int RunPageFunction(CPropertyDlgManager& manager, WindowFunctionRequest* request, bool canSetData)
{
    if (!request)
        return 1;
    try {
        switch (request->command) {
        case WINDOWFUNCTION_CREATE:
            return manager.CreatePage(request);
        case WINDOWFUNCTION_SETDATA:
            return canSetData ? manager.SetPageData(request) : 1;
        case WINDOWFUNCTION_GETDATA:
            return manager.GetPageData(request);
        case WINDOWFUNCTION_DESTROY:
            return manager.DestroyPage(request);
        default:
            return 1;
        }
    } catch (...) {
        // Nothing raises across the library's boundary (exhausted memory).
        return 1;
    }
}

} // namespace

TRANVEK_EXPORT int GetQuibelFunctionCount()
{
    return static_cast<int>(GetTranvekApp().GetFunctionTable().size());
}

TRANVEK_EXPORT int GetType(int index)
{
    const CDLLFunctionTable table = GetTranvekApp().GetFunctionTable();
    const CDLLFunctionEntry* entry = EntryAt(table, index);
    return entry ? entry->type : FUNCTION_NONE;
}

TRANVEK_EXPORT int GetName(int index, char* buffer)
{
    const CDLLFunctionTable table = GetTranvekApp().GetFunctionTable();
    const CDLLFunctionEntry* entry = EntryAt(table, index);
    return entry ? CopyName(entry->name, buffer) : 1;
}

TRANVEK_EXPORT int GetDisplayName(int index, char* buffer)
{
    const CDLLFunctionTable table = GetTranvekApp().GetFunctionTable();
    const CDLLFunctionEntry* entry = EntryAt(table, index);
    return entry ? CopyName(entry->displayName, buffer) : 1;
}

TRANVEK_EXPORT int ImportBookmark4(HGLOBAL* block)
{
    return ImportBookmarks(0, IOCONFIG_IMPORTBOOKMARK4FILE, block);
}

TRANVEK_EXPORT int ImportBookmark6(HGLOBAL* block)
{
    return ImportBookmarks(1, IOCONFIG_IMPORTBOOKMARK6FILE, block);
}

TRANVEK_EXPORT int ImportFavorites(HGLOBAL* block)
{
    return RunConversion(IOCONFIG_IMPORTFAVORITESDIR, [&](CString* path) {
        CFavoritesConv converter;
        return converter.Import(block, path);
    });
}

TRANVEK_EXPORT int ExportBookmark4(HGLOBAL block)
{
    return ExportBookmarks(0, IOCONFIG_EXPORTBOOKMARK4FILE, block);
}

TRANVEK_EXPORT int ExportBookmark6(HGLOBAL block)
{
    return ExportBookmarks(1, IOCONFIG_EXPORTBOOKMARK6FILE, block);
}

TRANVEK_EXPORT int ExportFavorites(HGLOBAL block)
{
    return RunConversion(IOCONFIG_EXPORTFAVORITESDIR, [&](CString* path) {
        CFavoritesConv converter;
        return converter.Export(block, path);
    });
}

TRANVEK_EXPORT int ExportAntenna(HGLOBAL block)
{
    return RunConversion(IOCONFIG_EXPORTANTENNAFILE, [&](CString* path) {
        CAntennaConv converter;
        return converter.Export(block, path);
    });
}

TRANVEK_EXPORT int PropertyAntenna(WindowFunctionRequest* request)
{
    return RunPageFunction(GetAntennaPropertyDlgManager(), request, true);
}

TRANVEK_EXPORT int OptionAntenna(WindowFunctionRequest* request)
{
    // The option page does not take the editor's text.
    return RunPageFunction(GetAntennaOptionDlgManager(), request, false);
}
