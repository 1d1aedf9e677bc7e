// The functions that plug-in libraries offer, as the editor runs them: one
// entry per function, made by the plug-in host from the library's answers
// and run when its menu command is chosen.
#pragma once

#include "model/PluginInterface.h"
#include "model/QbObject.h"
#include "platform/CString.h"

#include <cstdint>

class CQbApp;

class CFunctionEntry
{
public:
    CFunctionEntry(const CString& libraryPath, PluginFunctionType functionType,
        const CString& functionName, const CString& displayName);
    virtual ~CFunctionEntry();
    CFunctionEntry(const CFunctionEntry&) = delete;
    CFunctionEntry& operator=(const CFunctionEntry&) = delete;

    virtual PluginResult Execute(CQbApp* services) = 0;

    CString libraryPath;
    std::int32_t functionType;
    // The export's name in the library.
    CString functionName;
    CString displayName;
};

// An export function: the active document's whole tree goes to the plug-in.
class CExportFunctionEntry : public CFunctionEntry
{
public:
    using CFunctionEntry::CFunctionEntry;

    // PLUGIN_ERROR without an active document; otherwise the export's
    // result. The document's tree is renumbered from 0 on the way, and its
    // ID pool follows.
    PluginResult Execute(CQbApp* services) override;
    virtual PluginResult Export(
        const CString& libraryPath, const CString& functionName, const CQbObjectVector& nodes);
};

// Loads the library, writes the nodes (renumbered from 0 in traversal
// order) as one data set into a global memory block, calls the export with
// it and frees the block and the library. PLUGIN_ERROR when the library
// does not load or lacks the export; otherwise the export's result. An
// error raised while the block is written passes through, the library
// freed.
int CallExportFunction(
    const CString& libraryPath, const CString& functionName, const CQbObjectVector& nodes);
