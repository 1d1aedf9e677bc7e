#include "document/FunctionEntry.h"

#include "document/QbApp.h"
#include "document/QuibelDocCore.h"
#include "foundation/HandleGuards.h"
#include "model/GlobalDataTransfer.h"
#include "model/QbDoc.h"
#include "model/QbFileData.h"
#include "platform/DynamicLibrary.h"

CFunctionEntry::CFunctionEntry(const CString& libraryPath, PluginFunctionType functionType,
    const CString& functionName, const CString& displayName)
    : libraryPath(libraryPath)
    , functionType(functionType)
    , functionName(functionName)
    , displayName(displayName)
{
}

CFunctionEntry::~CFunctionEntry() = default;

PluginResult CExportFunctionEntry::Execute(CQbApp* services)
{
    CQbDoc* document = services ? services->GetActiveDocument() : nullptr;
    CQbObject* root = document ? document->GetRoot() : nullptr;
    if (!root)
        return PLUGIN_ERROR;
    // The export numbers the tree anew, also when writing it fails later.
    CIdPoolRebuild rebuild(dynamic_cast<CQuibelDocCore*>(document));
    return Export(libraryPath, functionName, CQbObjectVector {root});
}

PluginResult CExportFunctionEntry::Export(
    const CString& libraryPath, const CString& functionName, const CQbObjectVector& nodes)
{
    return static_cast<PluginResult>(CallExportFunction(libraryPath, functionName, nodes));
}

int CallExportFunction(
    const CString& libraryPath, const CString& functionName, const CQbObjectVector& nodes)
{
    CDllModule library;
    if (!library.Load(libraryPath))
        return PLUGIN_ERROR;
    const auto function
        = reinterpret_cast<ExportFunction>(GetProcAddress(library.Get(), functionName));
    if (!function)
        return PLUGIN_ERROR;
    CQbFileData data(nodes, CTreeState());
    data.renumberOnSave = TRUE;
    HGLOBAL block = nullptr;
    if (!SaveDataToGlobal(block, data))
        return PLUGIN_ERROR;
    const CGlobalMemGuard blockGuard(block);
    return function(block);
}
