/*
 * Builds the library's application object and finds the library's own module. The constructor
 * fills a fixed table of nine operations, each naming the export that performs it and its display
 * text. GetTranvekApp makes the single object on the first call, and GetAppName derives the
 * library's name from the file of the module that GetTranvekModule finds.
 */
#include "Tranvek/plugin/TranvekApp.h"

#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "model/PluginInterface.h"
#include "platform/process/Module.h"

CDLLFunctionEntry::CDLLFunctionEntry(int type, const CString& name, const CString& displayName)
    : type(type)
    , name(name)
    , displayName(displayName)
{
}

CDLLFunctionEntry::~CDLLFunctionEntry() = default;

// The editor binds the export of a row by its name when the operation runs.
CTranvekApp::CTranvekApp()
    : m_functions {
        {FUNCTION_IMPORT, "ImportBookmark4", "Netscapeのブックマークをインポート"},
        {FUNCTION_EXPORT, "ExportBookmark4", "Netscapeのブックマークとしてエクスポート"},
        {FUNCTION_IMPORT, "ImportBookmark6", "Netscape6/7のブックマークをインポート"},
        {FUNCTION_EXPORT, "ExportBookmark6", "Netscape6/7のブックマークとしてエクスポート"},
        {FUNCTION_IMPORT, "ImportFavorites", "IEのお気に入りをインポート"},
        {FUNCTION_EXPORT, "ExportFavorites", "IEのお気に入りとしてエクスポート"},
        {FUNCTION_EXPORT, "ExportAntenna", "アンテナ出力"},
        {FUNCTION_PROPERTY, "PropertyAntenna", "アンテナプロパティ"},
        {FUNCTION_OPTION, "OptionAntenna", "アンテナオプション"},
    }
{
}

CString CTranvekApp::GetAppName() const
{
    CString drive, folder, name, extension;
    // Only the name part is kept: the drive, folder and extension of the module's path are
    // dropped.
    SplitPath(GetModuleFilePath(GetTranvekModule()), drive, folder, name, extension);
    return name;
}

CTranvekApp& GetTranvekApp()
{
    // A function-local static is built on the first call only, and C++11 makes that first
    // construction thread-safe.
    static CTranvekApp app;
    return app;
}

HMODULE GetTranvekModule()
{
    HMODULE module = nullptr;
    // The address given is this function's own, so the module found is the one holding this code,
    // not the host program. The handle is not counted, so it needs no release. On failure, module
    // keeps its nullptr.
    GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(&GetTranvekModule), &module);
    return module;
}
