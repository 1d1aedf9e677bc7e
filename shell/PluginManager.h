// The plug-in host: the libraries of the program's plug-in folder, probed
// once at start-up for the functions they offer. Import and export functions
// become the items of two popups of the Tools menu and run as commands of the
// active document window; page functions become tab pages of the option and
// property dialogs. Every plug-in call runs on the user-interface thread.
#pragma once

#include "document/FunctionEntry.h"
#include "platform/WinTypes.h"
#include "platform/text/CString.h"
#include "resources/Resource.h"

#include <map>
#include <memory>
#include <vector>

class CMenu;

// One probed library and the usable functions it offers, in its index order.
class CPluginEntry
{
public:
    explicit CPluginEntry(const CString& libraryPath);
    virtual ~CPluginEntry();
    CPluginEntry(const CPluginEntry&) = delete;
    CPluginEntry& operator=(const CPluginEntry&) = delete;

    // Loads the library, asks it for its functions and unloads it again.
    // TRUE when at least one usable function was found. A file that is no
    // library or lacks one of the listing exports gives FALSE; a function of
    // an unknown type, without a name or display name, or whose name does
    // not end within the name buffer is skipped.
    BOOL Load();

    const CString& GetLibraryPath() const { return m_libraryPath; }
    const std::vector<std::unique_ptr<CFunctionEntry>>& GetFunctions() const { return m_functions; }

private:
    CString m_libraryPath;
    std::vector<std::unique_ptr<CFunctionEntry>> m_functions;
};

class CPluginManager
{
public:
    // The program's one manager, made on first use.
    static CPluginManager& Instance();

    CPluginManager() = default;
    ~CPluginManager();
    CPluginManager(const CPluginManager&) = delete;
    CPluginManager& operator=(const CPluginManager&) = delete;

    // Probes every "*.so" of the folder (not its subfolders) in the
    // listing's order and keeps the libraries that offer functions. A
    // missing folder gives none.
    void LoadPlugins(const CString& folder);
    // Forgets every plug-in, its menu items and its pages' libraries, as at
    // program exit; the menus may be inserted again afterwards.
    void UnloadPlugins();

    // The entries of a type: plug-ins in load order, each one's functions in
    // its index order. The manager keeps owning them.
    std::vector<CFunctionEntry*> GetFunctionEntries(int functionType) const;
    // The entry of a plug-in menu command; null for any other command.
    CFunctionEntry* FindFunctionEntry(UINT commandId) const;
    // The display name of a plug-in command into `text`; any other command
    // leaves `text` as it was.
    void GetCommandDisplayName(UINT commandId, CString& text) const;

    // Puts the import and export popups (each only when it has items) and a
    // separator in front of the popup's last item. Acts the first time only.
    void InsertPluginMenus(CMenu* popup);

private:
    std::vector<std::unique_ptr<CPluginEntry>> m_plugins;
    std::map<UINT, CFunctionEntry*> m_commands;
    // One counter serves every plug-in menu item of the run.
    UINT m_nextCommandId = ID_PLUGIN_FIRST;
    bool m_menusInserted = false;
};
