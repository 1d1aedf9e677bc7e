// The browser's context-menu entries for the pages beside the registrar and
// the registration of the automation server those pages call.
#pragma once

#include "foundation/GeneralError.h"
#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <vector>

struct MenuEntry
{
    CString text;
    CString path;
    DWORD contexts;
};

// The folder of the running program, with its trailing '/'.
CString GetRegistrarFolder();
// The server library in the registrar's folder (or in `folder`).
CString GetServerModulePath(const CString& folder = GetRegistrarFolder());
// The three entries, in menu order, for the pages in `folder`.
std::vector<MenuEntry> BuildMenuEntries(const CString& folder = GetRegistrarFolder());

// Loads the server library and calls its DllRegisterServer (or, without
// `doRegister`, DllUnregisterServer); true when the export exists and
// succeeds.
bool RegisterServerModule(const CString& path, bool doRegister);

class CQuibelRegistry
{
public:
    class CError : public CGeneralError
    {
    public:
        enum Code
        {
            NotFound = 0,
            BadMenu = 1,
            MenuNotRegistered = 2,
            MenuNotUnregistered = 3,
            ServerNotRegistered = 4,
            ServerNotUnregistered = 5,
        };
        // The message of the code; `detail` is the missing path of NotFound
        // and is put after the message of any other code.
        CError(Code code, const CString& detail = CString());
        Code GetCode() const { return m_code; }

    private:
        Code m_code;
    };

    // Validates at once (throws CError).
    CQuibelRegistry(const CString& serverPath, const std::vector<MenuEntry>& entries);

    // The library and every page must exist and every entry have a text.
    void Validate() const;
    // Writes the menu entries, then registers the server. A failed step
    // leaves the registry as it was before the call.
    void Register() const;
    // Removes the menu entries, then unregisters the server.
    void Unregister() const;

    const CString& GetServerPath() const { return m_serverPath; }
    const std::vector<MenuEntry>& GetEntries() const { return m_entries; }

private:
    CString m_serverPath;
    std::vector<MenuEntry> m_entries;
};

// The entries' keys under the browser's "MenuExt" key, all written or none.
// False when the registry refused the change.
bool WriteMenuExtKeys(const std::vector<MenuEntry>& entries);
// Removes the entries' keys; keys that are not there are no failure.
bool DeleteMenuExtKeys(const std::vector<MenuEntry>& entries);
