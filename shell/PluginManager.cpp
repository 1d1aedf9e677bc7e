/*
 * Probes plug-in libraries for the functions they list and turns their import and export functions
 * into numbered commands of the Tools menu. CPluginEntry opens one library, reads each function's
 * type, name and display name through three listing exports, and keeps a function entry for each
 * usable index. CPluginManager owns those plug-ins; when the menu is built it gives each import or
 * export entry an id from one running counter and records id to entry for command lookup. That map
 * points into entries the plug-ins own, so it is only valid while they are kept.
 */
#include "shell/PluginManager.h"

#include "foundation/FileUtils.h"
#include "platform/afx/Menu.h"
#include "platform/process/DynamicLibrary.h"

#include <algorithm>
#include <cstring>

namespace {

// The plug-in fills a buffer of PLUGIN_NAME_BUFFER_SIZE bytes; a bigger one
// keeps a plug-in that writes past that end from overwriting the stack.
constexpr std::size_t kNameBufferSize = 4 * PLUGIN_NAME_BUFFER_SIZE;

// The name a listing export writes for an index; empty when it answers
// other than 0 or gives no zero byte within the contract's buffer.
CString ReadName(GetNameFunction function, int index)
{
    // The buffer starts as all zeros, so a plug-in that answers 0 and writes nothing gives an
    // empty name, and its function is skipped.
    char buffer[kNameBufferSize] = {};
    if (function(index, buffer) != 0)
        return CString();
    // The terminating zero must lie within the first PLUGIN_NAME_BUFFER_SIZE bytes; a longer name
    // is dropped, not shortened, even when its end fits in the larger buffer.
    if (!std::memchr(buffer, 0, PLUGIN_NAME_BUFFER_SIZE))
        return CString();
    buffer[PLUGIN_NAME_BUFFER_SIZE - 1] = 0;
    return CString(buffer);
}

} // namespace

CPluginEntry::CPluginEntry(const CString& libraryPath)
    : m_libraryPath(libraryPath)
{
}

CPluginEntry::~CPluginEntry() = default;

BOOL CPluginEntry::Load()
{
    CDllModule library;
    if (!library.Load(m_libraryPath))
        return FALSE;
    const auto count = reinterpret_cast<GetQuibelFunctionCountFunction>(
        GetProcAddress(library.Get(), "GetQuibelFunctionCount"));
    // A library without the count export counts as offering no functions and is refused.
    const int functionCount = count ? count() : 0;
    if (functionCount <= 0)
        return FALSE;
    const auto getType
        = reinterpret_cast<GetTypeFunction>(GetProcAddress(library.Get(), "GetType"));
    const auto getName
        = reinterpret_cast<GetNameFunction>(GetProcAddress(library.Get(), "GetName"));
    const auto getDisplayName
        = reinterpret_cast<GetNameFunction>(GetProcAddress(library.Get(), "GetDisplayName"));
    if (!getType || !getName || !getDisplayName)
        return FALSE;
    // Each index from 0 to count - 1 is passed unchanged to all three listing exports.
    for (int index = 0; index < functionCount; ++index) {
        const int type = getType(index);
        const CString name = ReadName(getName, index);
        const CString displayName = ReadName(getDisplayName, index);
        if (name.IsEmpty() || displayName.IsEmpty())
            continue;
        // Only the entries CreateFunctionEntry gives back are kept.
        if (auto entry = CreateFunctionEntry(m_libraryPath, type, name, displayName))
            m_functions.push_back(std::move(entry));
    }
    return m_functions.empty() ? FALSE : TRUE;
}

CPluginManager& CPluginManager::Instance()
{
    static CPluginManager manager;
    return manager;
}

CPluginManager::~CPluginManager() = default;

void CPluginManager::LoadPlugins(const CString& folder)
{
    // A library whose Load fails is destroyed again at the end of its pass.
    for (const CString& path : ListFiles(folder, "*.so", FALSE)) {
        auto plugin = std::make_unique<CPluginEntry>(path);
        if (plugin->Load())
            m_plugins.push_back(std::move(plugin));
    }
}

void CPluginManager::UnloadPlugins()
{
    // m_commands holds pointers into entries that m_plugins owns, so both are cleared together;
    // the counter returns to ID_PLUGIN_FIRST so menus inserted again reuse the same ids.
    m_commands.clear();
    m_plugins.clear();
    m_nextCommandId = ID_PLUGIN_FIRST;
    m_menusInserted = false;
}

std::vector<CFunctionEntry*> CPluginManager::GetFunctionEntries(int functionType) const
{
    std::vector<CFunctionEntry*> entries;
    for (const auto& plugin : m_plugins) {
        for (const auto& function : plugin->GetFunctions()) {
            if (function->functionType == functionType)
                entries.push_back(function.get());
        }
    }
    return entries;
}

CFunctionEntry* CPluginManager::FindFunctionEntry(UINT commandId) const
{
    const auto found = m_commands.find(commandId);
    return found == m_commands.end() ? nullptr : found->second;
}

void CPluginManager::GetCommandDisplayName(UINT commandId, CString& text) const
{
    if (const CFunctionEntry* entry = FindFunctionEntry(commandId))
        text = entry->displayName;
}

void CPluginManager::InsertPluginMenus(CMenu* popup)
{
    if (m_menusInserted || !popup)
        return;
    // The flag is set before any entry is looked at, so a popup that received no plug-in items is
    // not filled on a later call either.
    m_menusInserted = true;
    // Example: a Tools popup of 5 items gives start 4: import at 4, export at 5, separator at 6,
    // and the former last item moves to 7. An empty popup gives 0.
    const int start = std::max(0, popup->GetMenuItemCount() - 1);
    int position = start;
    const struct
    {
        int type;
        const char* caption;
    } kinds[] = {{FUNCTION_IMPORT, "インポート"}, {FUNCTION_EXPORT, "エクスポート"}};
    for (const auto& kind : kinds) {
        const std::vector<CFunctionEntry*> entries = GetFunctionEntries(kind.type);
        if (entries.empty())
            continue;
        CMenu items;
        items.CreatePopupMenu();
        for (CFunctionEntry* entry : entries) {
            // Ids keep counting across both kinds and across calls until UnloadPlugins resets
            // them.
            const UINT id = m_nextCommandId++;
            items.AppendMenu(MF_STRING, id, entry->displayName);
            m_commands[id] = entry;
        }
        // The popup belongs to the Tools menu from here on.
        popup->InsertMenu(static_cast<UINT>(position), MF_BYPOSITION | MF_POPUP,
            reinterpret_cast<UINT_PTR>(items.Detach()), kind.caption);
        ++position;
    }
    // The separator goes in only when at least one popup was inserted, right after the last of
    // them.
    if (position != start)
        popup->InsertMenu(static_cast<UINT>(position), MF_BYPOSITION | MF_SEPARATOR);
}
