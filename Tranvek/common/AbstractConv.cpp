#include "Tranvek/common/AbstractConv.h"

#include "Tranvek/plugin/ConvertProgressDlg.h"
#include "Tranvek/plugin/TranvekApp.h"
#include "foundation/FileDialogs.h"
#include "foundation/GeneralError.h"
#include "model/GlobalDataTransfer.h"
#include "model/PluginInterface.h"
#include "model/QbFileData.h"
#include "model/QbFolder.h"
#include "platform/errors/CException.h"
#include "platform/memory/GlobalMemory.h"
#include "platform/window/WaitCursor.h"

#include <QApplication>

#include <cstring>
#include <exception>

namespace {

// The nodes read from an export block, deleted with their descendants on
// every way out of the export.
class CLoadedRoots
{
public:
    CLoadedRoots() = default;
    ~CLoadedRoots()
    {
        for (CQbObject* root : roots) {
            DeleteDescendants(root);
            delete root;
        }
    }
    CLoadedRoots(const CLoadedRoots&) = delete;
    CLoadedRoots& operator=(const CLoadedRoots&) = delete;

    CQbObjectVector roots;
};

// A copy of the caller's block: the data set reader takes over and frees the
// block it reads, and the caller's block must stay the caller's. Null for a
// handle that is no live block.
HGLOBAL CopyBlock(HGLOBAL block)
{
    const void* source = GlobalLock(block);
    if (!source)
        return nullptr;
    const SIZE_T size = GlobalSize(block);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (void* target = GlobalLock(copy)) {
        std::memcpy(target, source, size);
        GlobalUnlock(copy);
    }
    GlobalUnlock(block);
    return copy;
}

// Runs one driver's work and turns what it raises into the result code,
// showing the message. Errors other than the library's own (a block the
// archive cannot read, exhausted memory) are reported as its general error,
// so that nothing raises across the library's boundary.
template <typename Work> int RunReporting(Work work)
{
    try {
        return work();
    } catch (const CPluginError& error) {
        ShowPluginError(error);
        return error.GetCode();
    } catch (const CGeneralError& error) {
        ShowPluginError(CPluginError(PLUGIN_ERROR, error.What()));
    } catch (const CException&) {
        ShowPluginError(CPluginError(PLUGIN_ERROR));
    } catch (const std::exception&) {
        ShowPluginError(CPluginError(PLUGIN_ERROR));
    }
    return PLUGIN_ERROR;
}

// A file dialog's answer; an empty one means the user cancelled.
CString ChosenOrCancel(const CString& path)
{
    if (path.IsEmpty())
        throw CPluginError(PLUGIN_CANCEL);
    return path;
}

} // namespace

CAbstractConv::CAbstractConv() = default;

CAbstractConv::~CAbstractConv() = default;

int CAbstractConv::Import(HGLOBAL* block, CString* path)
{
    return RunReporting([&] {
        *path = SelectImportSource(*path);
        // Qt keeps a wait cursor until it is taken back: it goes with the
        // run, before any message about it shows.
        CWaitCursor wait;
        SetProgressFlag(1);
        CQbObject* root = nullptr;
        RunImport(*path, root);
        if (!root)
            throw CPluginError(PLUGIN_ERROR);
        CQbFileData data({root}, CTreeState());
        data.renumberOnSave = TRUE;
        HGLOBAL result = nullptr;
        if (!SaveDataToGlobal(result, data))
            throw CPluginError(PLUGIN_ERROR);
        *block = result;
        return static_cast<int>(PLUGIN_OK);
    });
}

int CAbstractConv::Export(HGLOBAL block, CString* path)
{
    return RunReporting([&] {
        CLoadedRoots loaded;
        if (HGLOBAL copy = CopyBlock(block)) {
            CQbFileData data({}, CTreeState());
            data.resolveLinksOnLoad = TRUE;
            data.clearIdsOnLoad = TRUE;
            // A load that raises keeps nothing of what it read.
            LoadDataFromGlobal(copy, data);
            loaded.roots = data.roots;
        }
        auto* root
            = loaded.roots.size() == 1 ? dynamic_cast<CQbFolder*>(loaded.roots.front()) : nullptr;
        if (!root)
            throw CPluginError(PLUGIN_ERROR);
        *path = SelectExportTarget(*path);
        CWaitCursor wait;
        SetProgressFlag(1);
        RunExport(*path, root);
        return static_cast<int>(PLUGIN_OK);
    });
}

void CAbstractConv::RunImport(const CString& path, CQbObject*& root)
{
    CheckConvertPath(path);
    CDlgRegister progress(this);
    DoImport(path, root);
}

void CAbstractConv::RunExport(const CString& path, CQbFolder* root)
{
    CheckConvertPath(path);
    CDlgRegister progress(this);
    DoExport(path, root);
}

CString CAbstractConv::SelectFileToRead(
    const CString& current, const CString& defaultExtension, const CString& filter)
{
    return ChosenOrCancel(ShowOpenFileDialog(current, defaultExtension, filter));
}

CString CAbstractConv::SelectFileToWrite(
    const CString& current, const CString& defaultExtension, const CString& filter)
{
    return ChosenOrCancel(ShowSaveFileDialog(current, defaultExtension, filter));
}

void CheckConvertPath(const CString& path)
{
    if (path.IsEmpty())
        throw CPluginError(PLUGIN_ERROR, "ファイル名が不正です");
}

void ShowPluginError(const CPluginError& error)
{
    if (error.GetCode() == PLUGIN_CANCEL)
        return;
    ShowMessageBox(error.GetMessage(), GetTranvekApp().GetAppName());
}

CDlgRegister::CDlgRegister(CAbstractConv* converter)
    : m_converter(converter)
{
    // Widgets need the application object of the program that loaded us.
    if (!converter->GetProgressFlag() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    m_dialog = std::make_unique<CConvertProgressDlg>();
    m_dialog->Create();
    m_converter->AddListener(m_dialog.get());
}

CDlgRegister::~CDlgRegister()
{
    if (!m_dialog)
        return;
    m_converter->RemoveListener(m_dialog.get());
    m_dialog->DestroyWindow();
}
