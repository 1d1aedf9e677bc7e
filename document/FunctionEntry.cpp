/*
 * Plug-in function entries, each naming a library and one of its exports; CreateFunctionEntry
 * picks the subclass from the function type. Import and export entries load the library for each
 * call and hand the tree across as a global memory block in the program's own file format. The
 * window entry keeps its library loaded and drives the plug-in's page window through
 * WindowFunctionRequest commands. Create or SetData must come first, because GetData and Destroy
 * only work once the library is loaded and answer FALSE before that.
 */
#include "document/FunctionEntry.h"

#include "document/QbApp.h"
#include "document/QuibelDocCore.h"
#include "foundation/GlobalText.h"
#include "foundation/HandleGuards.h"
#include "model/GlobalDataTransfer.h"
#include "model/ObjectSelection.h"
#include "model/QbDoc.h"
#include "model/QbFileData.h"
#include "model/QbOperationVisitor.h"
#include "model/TreeEditing.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/errors/CException.h"
#include "platform/memory/GlobalMemory.h"
#include "platform/process/DynamicLibrary.h"
#include "platform/window/Wnd.h"

namespace {

// The export of the library, loaded into `library`; null when either is missing.
template <typename Function>
Function LoadExport(CDllModule& library, const CString& libraryPath, const CString& name)
{
    if (!library.Load(libraryPath))
        return nullptr;
    // The pointer is usable only while `library` stays loaded, so each caller keeps its CDllModule
    // alive until the call is done.
    return reinterpret_cast<Function>(GetProcAddress(library.Get(), name));
}

} // namespace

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
    // A missing app, document or root all end in PLUGIN_ERROR before anything is renumbered.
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
    // The plug-in's int code is passed through unchanged as a PluginResult.
    return static_cast<PluginResult>(CallExportFunction(libraryPath, functionName, nodes));
}

int CallExportFunction(
    const CString& libraryPath, const CString& functionName, const CQbObjectVector& nodes)
{
    CDllModule library;
    const auto function = LoadExport<ExportFunction>(library, libraryPath, functionName);
    if (!function)
        return PLUGIN_ERROR;
    CQbFileData data(nodes, CTreeState());
    // The saved copy is renumbered, so the plug-in sees fresh numbers in the block.
    data.renumberOnSave = TRUE;
    HGLOBAL block = nullptr;
    if (!SaveDataToGlobal(block, data))
        return PLUGIN_ERROR;
    // The guard frees the block once the plug-in function returns, whatever it answered.
    const CGlobalMemGuard blockGuard(block);
    return function(block);
}

PluginResult CImportFunctionEntry::Execute(CQbApp* services)
{
    CQbObjectVector nodes;
    const PluginResult result = Import(libraryPath, functionName, nodes);
    if (result != PLUGIN_OK)
        return result;
    // Import answers PLUGIN_OK only with exactly one folder in `nodes`, so front() is that folder.
    CQbObject* folder = nodes.front();
    // The document that was active before is remembered, to tell whether NewDocument really made a
    // new one active.
    CQbDoc* previous = services ? services->GetActiveDocument() : nullptr;
    if (services) {
        services->RestoreFrame();
        services->NewDocument();
    }
    CQbDoc* document = services ? services->GetActiveDocument() : nullptr;
    CQbObject* root = document ? document->GetRoot() : nullptr;
    // Without a new document the import would land in the user's own one.
    if (!root || document == previous) {
        DeleteObjects(nodes);
        AfxMessageBox(
            "インポート先の新しいドキュメントを作成できませんでした", MB_OK | MB_ICONERROR);
        return PLUGIN_ERROR;
    }

    // Only children that the visitor allows deleting are removed from the fresh document's root;
    // any others stay beside the imported ones.
    CQbObjectVector removable;
    for (CQbObject* child : *root->GetChildren()) {
        CQbOperationVisitor visitor;
        child->Accept(visitor);
        if (visitor.canDelete)
            removable.push_back(child);
    }
    if (!removable.empty())
        document->Remove(removable);
    root->SetTitle(folder->GetTitle());

    // The list is copied and detached before the folder is deleted, so the children are no longer
    // part of it when it goes.
    CQbObjectVector children = *folder->GetChildren();
    folder->RemoveChildren(children);
    delete folder;
    document->Insert(children, CObjectSelection(root, nullptr), FALSE);
    // A refused insert leaves the nodes with the caller.
    for (CQbObject* child : children) {
        if (!child->GetParent())
            DeleteObjects({child});
    }
    return PLUGIN_OK;
}

PluginResult CImportFunctionEntry::Import(
    const CString& libraryPath, const CString& functionName, CQbObjectVector& nodes)
{
    return static_cast<PluginResult>(CallImportFunction(libraryPath, functionName, nodes));
}

int CallImportFunction(
    const CString& libraryPath, const CString& functionName, CQbObjectVector& nodes)
{
    // Cleared first, so every error path leaves `nodes` empty.
    nodes.clear();
    CDllModule library;
    const auto function = LoadExport<ImportFunction>(library, libraryPath, functionName);
    if (!function)
        return PLUGIN_ERROR;
    HGLOBAL block = nullptr;
    const int result = function(&block);
    if (result != PLUGIN_OK) {
        // A failing plug-in's block is freed here and its own code is passed back.
        GlobalFree(block);
        return result;
    }
    CQbFileData data {CQbObjectVector(), CTreeState()};
    data.resolveLinksOnLoad = TRUE;
    data.clearIdsOnLoad = TRUE;
    BOOL loaded = FALSE;
    try {
        // Takes the block over and frees it, also when reading fails.
        loaded = block ? LoadDataFromGlobal(block, data) : FALSE;
    } catch (const CException&) {
        loaded = FALSE;
    }
    // Only a folder has children to become the new document's.
    if (!loaded || data.roots.size() != 1 || data.roots.front()->GetType() != OBJECT_TYPE_FOLDER) {
        DeleteObjects(data.roots);
        return PLUGIN_ERROR;
    }
    nodes = data.roots;
    return PLUGIN_OK;
}

PluginResult CWindowFunctionEntry::Execute(CQbApp*)
{
    return PLUGIN_OK;
}

HWND CWindowFunctionEntry::GetWindow()
{
    return window;
}

BOOL CWindowFunctionEntry::HoldLibrary()
{
    // Loaded once and kept: loading it anew would drop the last load under
    // a live page window.
    return library.Get() || library.Load(libraryPath) ? TRUE : FALSE;
}

int CWindowFunctionEntry::Call(WindowFunctionRequest& request)
{
    const auto function
        = reinterpret_cast<WindowFunction>(GetProcAddress(library.Get(), functionName));
    return function ? function(&request) : PLUGIN_ERROR;
}

namespace {

// The settings text as the plug-in reads it: the bytes and a zero byte.
HGLOBAL TextBlock(const CString& text)
{
    // The length plus one takes in CString's terminating zero byte.
    return GlobalAllocCopy(GMEM_MOVEABLE | GMEM_ZEROINIT,
        std::string_view(text.GetString(), static_cast<std::size_t>(text.GetLength()) + 1));
}

} // namespace

BOOL CWindowFunctionEntry::SendText(WindowFunctionCommand command, HWND parent, const CString& text)
{
    if (!HoldLibrary())
        return FALSE;
    // Zero-initialised, so any field not set below reaches the plug-in as null or zero.
    WindowFunctionRequest request {};
    request.command = command;
    request.parent = parent;
    // The text block lives only until SendText returns.
    const CGlobalMemGuard block(TextBlock(text));
    request.text = block.Get();
    const int result = Call(request);
    // The window is taken from the request even when the call fails, replacing any earlier handle.
    window = request.window;
    // Success needs a zero result and a live window. SetData therefore also needs the plug-in to
    // report its window again.
    return result == 0 && IsWindow(window) ? TRUE : FALSE;
}

BOOL CWindowFunctionEntry::Create(HWND parent, const CString& text)
{
    return SendText(WINDOWFUNCTION_CREATE, parent, text);
}

BOOL CWindowFunctionEntry::SetData(const CString& text)
{
    return SendText(WINDOWFUNCTION_SETDATA, nullptr, text);
}

BOOL CWindowFunctionEntry::GetData(CString& text)
{
    // GetData and Destroy never load the library themselves; they rely on an earlier Create or
    // SetData.
    if (!library.Get())
        return FALSE;
    WindowFunctionRequest request {};
    request.command = WINDOWFUNCTION_GETDATA;
    const int result = Call(request);
    // The guard takes whatever block the plug-in returned, so it is freed on failure too.
    const CGlobalMemGuard block(request.text);
    if (result != 0)
        return FALSE;
    // The text is copied out before the guard frees the block.
    text = TextFromGlobal(block.Get());
    return TRUE;
}

BOOL CWindowFunctionEntry::Destroy()
{
    if (!library.Get())
        return FALSE;
    WindowFunctionRequest request {};
    request.command = WINDOWFUNCTION_DESTROY;
    return Call(request) == 0 ? TRUE : FALSE;
}

std::unique_ptr<CFunctionEntry> CreateFunctionEntry(const CString& libraryPath, int functionType,
    const CString& functionName, const CString& displayName)
{
    // Any unknown function type yields a null entry.
    switch (functionType) {
    case FUNCTION_IMPORT:
        return std::make_unique<CImportFunctionEntry>(
            libraryPath, FUNCTION_IMPORT, functionName, displayName);
    case FUNCTION_EXPORT:
        return std::make_unique<CExportFunctionEntry>(
            libraryPath, FUNCTION_EXPORT, functionName, displayName);
    case FUNCTION_PROPERTY:
        return std::make_unique<CPropertyFunctionEntry>(
            libraryPath, FUNCTION_PROPERTY, functionName, displayName);
    case FUNCTION_OPTION:
        return std::make_unique<COptionFunctionEntry>(
            libraryPath, FUNCTION_OPTION, functionName, displayName);
    default:
        return nullptr;
    }
}
