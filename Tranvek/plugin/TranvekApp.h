// The library's application object: the table of the operations it offers,
// its name, and its own module handle.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <vector>

// One row of the operation table.
class CDLLFunctionEntry
{
public:
    CDLLFunctionEntry(int type, const CString& name, const CString& displayName);
    virtual ~CDLLFunctionEntry();
    CDLLFunctionEntry(const CDLLFunctionEntry&) = default;
    CDLLFunctionEntry& operator=(const CDLLFunctionEntry&) = default;

    int type; // a PluginFunctionType
    CString name; // the export that performs the operation
    CString displayName; // the menu or tab text
};

using CDLLFunctionTable = std::vector<CDLLFunctionEntry>;

class CTranvekApp
{
public:
    CTranvekApp();
    CTranvekApp(const CTranvekApp&) = delete;
    CTranvekApp& operator=(const CTranvekApp&) = delete;

    // A copy of the operation table, in index order.
    CDLLFunctionTable GetFunctionTable() const { return m_functions; }
    // The library's file name without its extension: the caption of its
    // message boxes.
    CString GetAppName() const;

private:
    CDLLFunctionTable m_functions;
};

// The program-wide object, made on first use.
CTranvekApp& GetTranvekApp();
// The module this code is linked into (the plug-in library itself).
HMODULE GetTranvekModule();
