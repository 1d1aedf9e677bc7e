/*
 * Builds the data object for a drag of nodes. PrepareFormats caches the address formats at once
 * and registers the two own formats for delayed rendering, and OnRenderGlobalData makes one of
 * those only when a target asks for it. RunDragSource builds a source over the nodes, prepares it
 * and runs the modal drag, turning any exception into the same message in the status bar and in a
 * box.
 */
#include "document/QbDDSource.h"

#include "document/DropParsers.h"
#include "document/ShellServices.h"
#include "foundation/FileUtils.h"
#include "foundation/GlobalText.h"
#include "model/GlobalDataTransfer.h"
#include "model/QbDDData.h"
#include "model/QbFileData.h"
#include "model/ShortcutFiles.h"
#include "platform/afx/App.h"
#include "platform/clipboard/ClipboardFormats.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/memory/GlobalMemory.h"
#include "platform/window/Wnd.h"

#include <algorithm>

namespace {

const char kDragFailed[] = "ドラッグ&ドロップが失敗しました!!";

// The files of the list that exist, each once.
CStringVector ExistingFiles(const CStringVector& paths)
{
    // Duplicates are found by a linear scan of the files kept so far, so the first occurrence of
    // each existing path stays, in its place in the list.
    CStringVector files;
    for (const CString& path : paths) {
        if (FileExists(path) && std::find(files.begin(), files.end(), path) == files.end())
            files.push_back(path);
    }
    return files;
}

} // namespace

CQbDDSource::CQbDDSource(const CQbObjectVector& nodes, HWND mainWindow, CQbDoc* document)
    : nodes(nodes)
    , mainWindow(mainWindow)
    , document(document)
{
}

void CQbDDSource::PrepareFormats()
{
    if (!nodes.empty() && HasTitleAndURL(nodes.front())) {
        // The shortcut files written for the nodes are checked on disk, and a path whose file is
        // not there is left out of the drop list; only the first node's URL goes into the two text
        // formats.
        CStringVector files = ExistingFiles(WriteShortcutFilesToTemp(nodes));
        CString url = nodes.front()->GetURL();
        HGLOBAL text = TextToGlobal(url);
        HGLOBAL locator = TextToGlobal(url);
        HGLOBAL drop = files.empty() ? nullptr : BuildDropFiles(files);
        // The three formats are cached together or not at all: when any block is missing (no file
        // left, or an allocation failed), each block that was made is freed here, because only a
        // block handed to CacheGlobalData is given to the data source.
        if (text && locator && drop) {
            CacheGlobalData(CF_TEXT, text);
            CacheGlobalData(GetClipboardFormat(CF_URL_NAME), locator);
            CacheGlobalData(CF_HDROP, drop);
        } else {
            for (HGLOBAL block : {text, locator, drop}) {
                if (block)
                    GlobalFree(block);
            }
        }
    }
    // Registered even when the node list is empty or the address formats were skipped; a request
    // then fails in OnRenderGlobalData.
    DelayRenderData(GetClipboardFormat(CF_QUIBELDD_NAME));
    DelayRenderData(GetClipboardFormat(CF_QUIBEL_NAME));
}

BOOL CQbDDSource::OnRenderGlobalData(LPFORMATETC format, HGLOBAL* block)
{
    // Made only on request: an empty node list or a failed save answers FALSE, and the target gets
    // no data in that format; any other format is refused.
    if (format->cfFormat == GetClipboardFormat(CF_QUIBEL_NAME)) {
        CQbFileData data(nodes, CTreeState());
        return data.HasObjects() && SaveDataToGlobal(*block, data) ? TRUE : FALSE;
    }
    if (format->cfFormat == GetClipboardFormat(CF_QUIBELDD_NAME)) {
        CQbDDData data(mainWindow, document, nodes);
        return data.HasObjects() && SaveDataToGlobal(*block, data) ? TRUE : FALSE;
    }
    return FALSE;
}

void RunDragSource(CQbDoc* document, const CQbObjectVector& nodes)
{
    CWnd* mainWindow = AfxGetMainWnd();
    try {
        CQbDDSource source(nodes, mainWindow ? mainWindow->GetSafeHwnd() : nullptr, document);
        source.PrepareFormats();
        source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE);
    } catch (...) {
        ShowStatusText(kDragFailed);
        AfxMessageBox(kDragFailed, MB_OK);
    }
}
