#include "document/QbEditor.h"

#include "checker/CheckerConfig.h"
#include "checker/Downloader.h"
#include "checker/DownloaderConfig.h"
#include "checker/DownloaderThread.h"
#include "checker/HTMLFilter.h"
#include "checker/QbChecker.h"
#include "checker/QbLinkChecker.h"
#include "document/DropParsers.h"
#include "document/EditingFunctions.h"
#include "document/ObjectClipboard.h"
#include "document/PageSourceViewer.h"
#include "document/PropertyEditor.h"
#include "document/QbApp.h"
#include "document/QbColumnOwner.h"
#include "document/QbDDSource.h"
#include "document/QbDownloaderListener.h"
#include "document/QbEditableSelector.h"
#include "document/QuibelDoc.h"
#include "document/QuibelDocCore.h"
#include "foundation/AppPaths.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/QuibelConfig.h"
#include "foundation/UrlParts.h"
#include "foundation/UrlUtils.h"
#include "model/ChangeStateOptions.h"
#include "model/NodeFactory.h"
#include "model/NodeLists.h"
#include "model/QbDoc.h"
#include "model/QbOperationVisitor.h"
#include "model/TreeEditing.h"
#include "platform/afx/App.h"
#include "platform/afx/FrameWnd.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/window/Wnd.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

using Flag = std::int32_t CQbOperationVisitor::*;

// The flag for the node.
bool Allows(CQbObject* node, Flag flag)
{
    if (!node)
        return false;
    CQbOperationVisitor visitor;
    node->Accept(visitor);
    return visitor.*flag != 0;
}

// Whether the flag follows from the node's type and its parent alone.
bool FollowsFromPlace(Flag flag)
{
    return flag == &CQbOperationVisitor::canCut || flag == &CQbOperationVisitor::canCopy
        || flag == &CQbOperationVisitor::canDelete || flag == &CQbOperationVisitor::canDrag;
}

// A list allows what every one of its nodes allows, and an empty list
// nothing. The idle pass asks this of thousands of selected siblings after
// each command: for a flag that follows from the place, a node of the type
// and parent of the one before gives the same answer unasked.
bool AllAllow(const CQbObjectVector& nodes, Flag flag)
{
    if (nodes.empty())
        return false;
    const bool byPlace = FollowsFromPlace(flag);
    CQbOperationVisitor visitor;
    const CQbObject* asked = nullptr;
    for (CQbObject* node : nodes) {
        if (!node)
            return false;
        if (byPlace && asked && node->GetType() == asked->GetType()
            && node->GetParent() == asked->GetParent())
            continue;
        node->Accept(visitor);
        if (!(visitor.*flag))
            return false;
        asked = node;
    }
    return true;
}

CQbObjectVector Filter(const CQbObjectVector& nodes, Flag flag)
{
    CQbObjectVector kept;
    std::copy_if(nodes.begin(), nodes.end(), std::back_inserter(kept),
        [flag](CQbObject* node) { return Allows(node, flag); });
    return kept;
}

// The high bit of the key's state, as the Shift test of the browse command
// reads it.
BOOL IsShiftDown()
{
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

// A driver is busy from its start until its end has been handled.
template <typename Driver> BOOL IsDriverBusy(Driver* driver)
{
    return driver && driver->IsRunning();
}

// Asks the driver's workers to stop; when they do not, offers to end them by
// force.
template <typename Driver> void StopDriver(Driver* driver)
{
    if (!driver || driver->Stop(FALSE, FALSE))
        return;
    if (AfxMessageBox("スレッドの終了に失敗しました。\nスレッドを強制終了しますか？", MB_YESNO)
        != IDYES)
        return;
    if (!driver->Stop(FALSE, TRUE))
        AfxMessageBox("スレッドの強制終了に失敗しました", MB_OK);
}

// Stops the driver's run when the controller started it; TRUE when it is not
// running afterwards.
template <typename Driver>
BOOL StopOwnedRun(Driver* driver, const CQbEditor* owner, const CQbEditor* editor, BOOL aborted)
{
    return !driver || owner != editor || driver->Stop(aborted, FALSE);
}

// A closing window's run: its listeners are going away, so workers that will
// not stop are ended by force.
template <typename Driver>
void EndOwnedRun(Driver* driver, const CQbEditor* owner, const CQbEditor* editor)
{
    if (driver && owner == editor && !driver->Stop(TRUE, FALSE))
        driver->Stop(TRUE, TRUE);
}

// The save folder for a page save: the default one is missing until the
// first save, which makes it, for this user only. A folder the user chose
// and that is gone stays missing: it is the user's to mend.
BOOL IsSaveFolderReady(const CQuibelConfig& config, const CString& folder)
{
    if (DirectoryExists(folder))
        return TRUE;
    CString chosen = config.SaveDirPath;
    if (!chosen.IsEmpty()) {
        CString standard = GetDefaultSaveFolder();
        AddTrailingChar(chosen, kPathSeparator);
        AddTrailingChar(standard, kPathSeparator);
        if (chosen != standard)
            return FALSE;
    }
    return CreatePrivateDirectoryTree(folder);
}

// One job per address without its fragment, the first node's, with the
// node's credentials (the password in plain text) when that address is on
// the server of the node's own URL.
std::vector<std::unique_ptr<CWebPage>> MakePageJobs(const CQbObjectVector& nodes)
{
    std::vector<std::unique_ptr<CWebPage>> jobs;
    for (CQbObject* node : nodes) {
        const CString url = RemoveUrlFragment(node->GetCheckURLOrURL());
        const bool known = std::any_of(jobs.begin(), jobs.end(),
            [&url](const std::unique_ptr<CWebPage>& job) { return job->url == url; });
        if (known)
            continue;
        auto job = std::make_unique<CWebPage>(url, std::vector<BYTE>());
        // A check URL may be where another server sent an earlier check.
        job->needAuthentication = node->GetPropertyBool("NEEDAUTHENTICATION", false)
            && IsSameOrigin(url, node->GetURL());
        job->user = node->GetPropertyString("USER", "");
        job->password = TransformPassword(node->GetPropertyString("PASSWORD", ""));
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// Starts the driver's run over the items for the listeners, with the
// connection and stop settings every run shares, and records the editor as
// the run's owner. On success the driver owns the prototype and the
// settings; on failure they stay with the caller and the record goes.
template <typename Driver, typename Item, typename Listener, typename Worker, typename Config>
BOOL StartOwnedRun(Driver& driver, CQbEditor*& owner, CQbEditor* editor,
    const std::vector<Item*>& items, const std::vector<Listener*>& listeners,
    std::unique_ptr<Worker>& prototype, std::unique_ptr<Config>& config)
{
    owner = editor;
    driver.RemoveAllListeners();
    for (Listener* listener : listeners)
        driver.AddListener(listener);

    const CQuibelConfig& settings = CQuibelConfig::Instance();
    prototype->SetTimeout(settings.Timeout);
    prototype->SetUseProxy(settings.UseProxy);
    prototype->SetProxyAddress(settings.ProxyAddress);
    prototype->SetProxyPort(settings.PorxyPort);
    prototype->SetTransferTimeLimit(settings.TransferTimeLimit);
    // Twice the longest time-out a worker may wait for one answer.
    config->stopTimeout = static_cast<DWORD>(2 * GetTimeoutRange().second);

    if (!driver.Start(items, prototype.get(), config.get())) {
        if (owner == editor)
            owner = nullptr;
        return FALSE;
    }
    prototype.release();
    config.release();
    return TRUE;
}

} // namespace

CQbEditor::CQbEditor(
    CQbEditable* treeEditable, CQbEditable* listEditable, CQbEditableSelector* selector)
    : treeEditable(treeEditable)
    , listEditable(listEditable)
    , selector(selector)
{
}

CQbEditor::~CQbEditor()
{
    if (services) {
        EndOwnedRun(GetChecker(), services->checkRunOwner, this);
        EndOwnedRun(GetDownloader(), services->saveRunOwner, this);
        services->ForgetEditor(this);
        if (services->propertyEditor)
            services->propertyEditor->ForgetEditor(this);
    }
}

BOOL CQbEditor::ConfirmDelete()
{
    return AfxMessageBox("削除してよろしいですか？", MB_YESNO) == IDYES;
}

void CQbEditor::StartDrag(CQbDoc* document, const CQbObjectVector& nodes)
{
    RunDragSource(document, nodes);
}

void CQbEditor::ShowObject(CQbObject* node)
{
    if (!node)
        return;
    if (CQbObject* parent = node->GetParent()) {
        treeEditable->Select(CQbObjectVector {parent}, TRUE);
        listEditable->Select(CQbObjectVector {node}, TRUE);
    } else {
        treeEditable->Select(CQbObjectVector {node}, TRUE);
        listEditable->Select(CQbObjectVector(), TRUE);
    }
}

BOOL CQbEditor::CanCut()
{
    return AllAllow(GetSelection(), &CQbOperationVisitor::canCut);
}

void CQbEditor::Cut()
{
    if (CanCut())
        CObjectClipboard::Instance().Cut(GetActiveEditable(), GetSelection());
}

BOOL CQbEditor::CanCopy()
{
    return AllAllow(GetSelection(), &CQbOperationVisitor::canCopy);
}

void CQbEditor::Copy()
{
    if (CanCopy())
        CObjectClipboard::Instance().Copy(GetActiveEditable(), GetSelection());
}

BOOL CQbEditor::CanPaste()
{
    return HasActiveEditable()
        && Allows(GetInsertPosition(FALSE).folder, &CQbOperationVisitor::canPasteInto)
        && CObjectClipboard::Instance().HasContent();
}

void CQbEditor::Paste()
{
    if (!CanPaste())
        return;
    CQbDoc* target = GetActiveDocument();
    if (!target)
        return;
    CObjectClipboard& buffer = CObjectClipboard::Instance();
    const CObjectSelection place = GetInsertPosition(FALSE);
    if (buffer.GetMode() == CObjectClipboard::MODE_CUT) {
        // A copy: the move changes what the buffer would answer meanwhile.
        const CQbObjectVector nodes = buffer.GetObjects();
        target->Move(buffer.GetDocument(), nodes, place);
        buffer.ClearCutMark();
        buffer.Clear();
    } else if (buffer.GetMode() == CObjectClipboard::MODE_COPY) {
        InsertNew(buffer.CopyFor(target), place);
    }
}

BOOL CQbEditor::CanPasteShortcut()
{
    return CanPaste() && CObjectClipboard::Instance().GetMode() == CObjectClipboard::MODE_COPY;
}

void CQbEditor::PasteShortcut()
{
    if (CanPasteShortcut())
        InsertNew(CObjectClipboard::Instance().MakeAliases(), GetInsertPosition(FALSE));
}

BOOL CQbEditor::CanCreateShortcut()
{
    return !GetShortcutSources(GetSelection()).empty();
}

void CQbEditor::CreateShortcut()
{
    if (!CanCreateShortcut())
        return;
    const CQbObjectVector sources = GetShortcutSources(GetSelection());
    if (sources.empty())
        return;
    CObjectSelection place;
    if (GetActiveEditable() == treeEditable) {
        CQbObject* folder = treeEditable->GetFocused();
        CQbObject* parent = folder ? folder->GetParent() : nullptr;
        if (!parent)
            return;
        place = CObjectSelection(parent, nullptr);
    } else {
        place = GetInsertPosition(FALSE);
    }
    InsertNew(MakeShortcuts(sources), place);
}

BOOL CQbEditor::CanDelete()
{
    if (IsBusy())
        return FALSE;
    if (services && services->propertyEditor && services->propertyEditor->IsVisible())
        return FALSE;
    return AllAllow(GetSelection(), &CQbOperationVisitor::canDelete);
}

void CQbEditor::Delete()
{
    if (!CanDelete() || !ConfirmDelete())
        return;
    if (CQbDoc* document = GetActiveDocument())
        document->Remove(GetSelection());
}

BOOL CQbEditor::CanPropertiesOf(CQbObject* node)
{
    return services && services->propertyEditor
        && Allows(node, &CQbOperationVisitor::canEditProperties);
}

BOOL CQbEditor::CanProperties()
{
    CQbObject* current = GetCurrentObject();
    return current && CanPropertiesOf(current);
}

void CQbEditor::Properties()
{
    if (CanProperties())
        services->propertyEditor->BeginEdit(this, GetCurrentObject(), FALSE);
}

void CQbEditor::PropertiesOf(CQbObject* node)
{
    if (CanPropertiesOf(node) && services->propertyEditor->IsVisible())
        services->propertyEditor->BeginEditIfVisible(this, node, FALSE);
}

BOOL CQbEditor::CanNewObject()
{
    return services && services->propertyEditor && HasActiveEditable()
        && Allows(GetInsertPosition(FALSE).folder, &CQbOperationVisitor::canCreateInside);
}

void CQbEditor::NewObject(std::int32_t type, const CString& title, const CString& url)
{
    if (!CanNewObject())
        return;
    CQbObject* node = NewObjectOfType(type, title, url, CQuibelConfig::Instance().CheckMethod);
    // From here the dialog's edit state owns the node, shown or not.
    if (node)
        services->propertyEditor->BeginEdit(this, node, TRUE);
}

BOOL CQbEditor::CanBrowse()
{
    return AllAllow(GetSelection(), &CQbOperationVisitor::canBrowse);
}

void CQbEditor::Browse()
{
    if (!CanBrowse())
        return;
    if (CQbDoc* document = GetActiveDocument())
        document->Browse(GetSelection(), IsShiftDown());
}

BOOL CQbEditor::CanDrag()
{
    return AllAllow(GetDragObjects(), &CQbOperationVisitor::canDrag);
}

void CQbEditor::Drag()
{
    if (CanDrag())
        StartDrag(GetActiveDocument(), GetDragObjects());
}

BOOL CQbEditor::CanDrop(const CQbObjectVector& nodes, const CObjectSelection& place)
{
    return Allows(place.folder, &CQbOperationVisitor::canDropInto) && !nodes.empty();
}

void CQbEditor::Drop(
    CQbObjectVector& nodes, const CObjectSelection& place, CQbDoc* source, CQbDoc* target)
{
    if (!CanDrop(nodes, place) || !target)
        return;
    if (source)
        target->Move(source, nodes, place);
    else
        target->Insert(nodes, place, TRUE);
}

BOOL CQbEditor::CanSortByColumn()
{
    return HasActiveEditable() && CQuibelConfig::Instance().SortColumn && GetColumnOwner()
        && Allows(GetInsertPosition(FALSE).folder, &CQbOperationVisitor::canSort);
}

void CQbEditor::SortByColumn()
{
    if (!CanSortByColumn())
        return;
    if (CQbDoc* document = GetActiveDocument())
        document->Sort(GetInsertPosition(FALSE).folder, GetColumnOwner()->GetSortComparator());
}

BOOL CQbEditor::CanRefresh()
{
    return HasActiveEditable()
        && Allows(GetInsertPosition(FALSE).folder, &CQbOperationVisitor::canRefresh);
}

void CQbEditor::Refresh()
{
    if (!CanRefresh())
        return;
    if (CQbDoc* document = GetActiveDocument())
        document->NotifyRefresh(GetInsertPosition(FALSE).folder);
}

BOOL CQbEditor::CanShowLinkTarget()
{
    return Allows(GetCurrentObject(), &CQbOperationVisitor::canShowTarget);
}

void CQbEditor::ShowLinkTarget()
{
    if (CanShowLinkTarget())
        ShowObject(GetCurrentObject()->GetTarget());
}

BOOL CQbEditor::CanStartCheck(std::int32_t kind, int scope)
{
    return CanRun(GetRunObjects(kind, scope, CQbObjectVector()));
}

BOOL CQbEditor::StartCheck(std::int32_t kind, int scope, const CQbObjectVector& objects,
    const CQbCheckerListenerVector& extraListeners)
{
    const CQbObjectVector items = GetRunObjects(kind, scope, objects);
    if (!CanRun(items))
        return FALSE;
    CQbCheckerListenerVector listeners;
    if (auto* document = dynamic_cast<CQbCheckerListener*>(GetActiveDocument()))
        listeners.push_back(document);
    if (checkListener)
        listeners.push_back(checkListener);
    listeners.insert(listeners.end(), extraListeners.begin(), extraListeners.end());
    for (CQbCheckerListener* listener : listeners)
        listener->SetRunType(kind);
    return StartCheckRun(items, listeners, CreateCheckerConfig(kind));
}

BOOL CQbEditor::StartCheckRun(const CQbObjectVector& objects,
    const CQbCheckerListenerVector& listeners, CCheckerConfig* config)
{
    std::unique_ptr<CCheckerConfig> ownedConfig(config);
    StopOwnedRuns(FALSE);
    CQbChecker* checker = GetChecker();
    if (!checker)
        return FALSE;
    const CQuibelConfig& settings = CQuibelConfig::Instance();
    auto prototype = std::make_unique<CQbCheckerThread>();
    prototype->SetUserAgent(settings.UserAgent.IsEmpty() ? BuildUserAgent() : settings.UserAgent);
    ownedConfig->threadCount = settings.CheckThreadCount;
    return StartOwnedRun(
        *checker, services->checkRunOwner, this, objects, listeners, prototype, ownedConfig);
}

BOOL CQbEditor::ShowHeaders(CQbObject* node, const CCheckResult& result)
{
    if (!node || !services)
        return FALSE;
    return ShowPageSource(services->sourceDialog, node->GetCheckURLOrURL(), result.headers);
}

BOOL CQbEditor::ShowBody(CQbObject* node, const CCheckResult& result)
{
    if (!node || !services)
        return FALSE;
    return ShowPageSource(services->sourceDialog, node->GetCheckURLOrURL(), result.pageText);
}

BOOL CQbEditor::CanSavePages(int scope)
{
    return CanRun(GetSaveObjects(scope, CQbObjectVector()));
}

BOOL CQbEditor::SavePages(int scope, const CQbObjectVector& objects, const CString& content,
    std::unique_ptr<CDownloaderConfig> config)
{
    const CQuibelConfig& settings = CQuibelConfig::Instance();
    const CString folder = settings.GetSaveFolder();
    if (!IsSaveFolderReady(settings, folder)) {
        CString text;
        text.Format("保存先フォルダが存在しません %s", folder.GetString());
        AfxMessageBox(text, MB_OK);
        return FALSE;
    }
    const CQbObjectVector nodes = GetSaveObjects(scope, objects);
    if (!CanRun(nodes))
        return FALSE;
    auto* listener = dynamic_cast<CQbDownloaderListener*>(saveListener);
    auto* document = dynamic_cast<CQuibelDoc*>(GetActiveDocument());
    if (!listener || !document)
        return FALSE;
    listener->SetDocument(document);
    listener->SetSavedNodes(nodes);
    if (!config)
        config = CreateDownloaderConfig();
    return StartPageSaveRun(nodes, {listener}, std::move(config), content);
}

BOOL CQbEditor::StartPageSaveRun(const CQbObjectVector& objects,
    const std::vector<CDownloaderListener*>& listeners, std::unique_ptr<CDownloaderConfig> config,
    const CString& content)
{
    StopOwnedRuns(FALSE);
    CDownloader* downloader = GetDownloader();
    if (!downloader || !config)
        return FALSE;
    // The download protocol keeps its own user agent.
    auto prototype = std::make_unique<CDownloaderThread>();
    prototype->SetFilter(new CQbHTMLFilter(config.get()));

    CString folder = CQuibelConfig::Instance().GetSaveFolder();
    AddTrailingChar(folder, kPathSeparator);
    config->SetFolder(folder);
    // The run grows while it goes on: idle workers wait for linked pages,
    // up to the bounds of the settings.
    config->SetKeepAlive(TRUE);
    const CQuibelConfig& settings = CQuibelConfig::Instance();
    config->jobLimit = settings.SaveJobLimit;
    config->byteLimit = static_cast<std::uint64_t>(settings.SaveSizeLimit) * 1024 * 1024;

    std::vector<std::unique_ptr<CWebPage>> jobs = MakePageJobs(objects);
    if (jobs.size() == 1 && !content.IsEmpty()) {
        std::vector<BYTE>& bytes = jobs.front()->content;
        bytes.insert(bytes.end(), content.GetString(), content.GetString() + content.GetLength());
    }
    std::vector<CWebPage*> items;
    for (const std::unique_ptr<CWebPage>& job : jobs)
        items.push_back(job.get());

    // Refused: the jobs are freed with their owners here.
    if (!StartOwnedRun(
            *downloader, services->saveRunOwner, this, items, listeners, prototype, config))
        return FALSE;
    // The run's listener deletes the jobs at its end.
    for (std::unique_ptr<CWebPage>& job : jobs)
        job.release();
    return TRUE;
}

BOOL CQbEditor::CanStop()
{
    return IsBusy();
}

void CQbEditor::Stop()
{
    CSingleLock lock(&runLock, TRUE);
    StopDriver(GetChecker());
    StopDriver(GetDownloader());
}

BOOL CQbEditor::IsBusy()
{
    CSingleLock lock(&runLock, TRUE);
    return IsDriverBusy(GetChecker()) || IsDriverBusy(GetDownloader());
}

BOOL CQbEditor::CanChangeState(const ChangeStateOptions& options)
{
    return !GetStateChangeTargets(options).empty() && !IsBusy();
}

void CQbEditor::ChangeState(const ChangeStateOptions& options)
{
    if (!CanChangeState(options))
        return;
    if (CQbDoc* document = GetActiveDocument())
        document->ObjectsChanged(GetStateChangeTargets(options), options);
}

BOOL CQbEditor::CanShowNextUpdated()
{
    return HasActiveEditable() && FindNextUpdated(GetInsertPosition(FALSE));
}

void CQbEditor::ShowNextUpdated()
{
    if (!CanShowNextUpdated())
        return;
    CQbObject* node = FindNextUpdated(GetInsertPosition(FALSE));
    if (CQbDoc* document = GetActiveDocument())
        document->Browse(CQbObjectVector {node}, IsShiftDown());
    ShowObject(node);
}

void CQbEditor::AdjustColumns()
{
    if (CQbColumnOwner* owner = GetColumnOwner())
        owner->AutoSizeColumns();
}

CQbChecker* CQbEditor::GetChecker()
{
    return services ? services->checker : nullptr;
}

CDownloader* CQbEditor::GetDownloader()
{
    return services ? services->downloader : nullptr;
}

BOOL CQbEditor::CanSetImportance(std::int32_t value)
{
    const auto range = GetImportanceRange();
    return value >= range.first && value <= range.second
        && Allows(GetFocusedObject(), &CQbOperationVisitor::canEditProperties);
}

void CQbEditor::SetImportance(std::int32_t value)
{
    if (!CanSetImportance(value))
        return;
    CQbDoc* document = GetActiveDocument();
    if (!document)
        return;
    CQbObject* node = GetFocusedObject();
    CQbObject* copy = node->CloneShallow();
    copy->SetRank(value);
    document->Modify(node, copy);
}

CQbEditable* CQbEditor::GetActiveEditable()
{
    return selector ? selector->GetActive() : nullptr;
}

BOOL CQbEditor::HasActiveEditable()
{
    return GetActiveEditable() != nullptr;
}

CQbDoc* CQbEditor::GetActiveDocument()
{
    CQbEditable* editable = GetActiveEditable();
    return editable ? editable->GetDocument() : nullptr;
}

CQbObjectVector CQbEditor::GetSelection()
{
    CQbEditable* editable = GetActiveEditable();
    return editable ? editable->GetSelection() : CQbObjectVector();
}

CQbObjectVector CQbEditor::GetDragObjects()
{
    CQbEditable* editable = GetActiveEditable();
    return editable ? editable->GetDragObjects() : CQbObjectVector();
}

CQbObject* CQbEditor::GetCurrentObject()
{
    CQbEditable* editable = GetActiveEditable();
    return editable ? editable->GetCurrent() : nullptr;
}

CQbObject* CQbEditor::GetFocusedObject()
{
    CQbEditable* editable = GetActiveEditable();
    return editable ? editable->GetFocused() : nullptr;
}

BOOL CQbEditor::HasFocusedObject()
{
    return GetFocusedObject() != nullptr;
}

CQbObject* CQbEditor::GetCurrentFolder()
{
    return treeEditable->GetFocused();
}

CObjectSelection CQbEditor::GetInsertPosition(BOOL treeOnly)
{
    CQbObject* folder = treeEditable->GetFocused();
    if (!treeOnly && GetActiveEditable() != treeEditable) {
        const CQbObjectVector selection = listEditable->GetSelection();
        if (!selection.empty())
            return CObjectSelection(folder, selection);
    }
    return CObjectSelection(folder, GetFirstChild(folder));
}

void CQbEditor::ActivateListView()
{
    if (selector)
        selector->SetActive(listEditable);
}

void CQbEditor::ActivateTreeView()
{
    if (selector)
        selector->SetActive(treeEditable);
}

CQbObjectVector CQbEditor::GetStateChangeTargets(const ChangeStateOptions& options)
{
    return Filter(ExpandObjects(GetSelection(), options.scope), &CQbOperationVisitor::canCheck);
}

CQbObjectVector CQbEditor::GetShortcutSources(const CQbObjectVector& nodes)
{
    return Filter(nodes, &CQbOperationVisitor::canCreateShortcut);
}

CQbObject* CQbEditor::FindNextUpdated(const CObjectSelection& place)
{
    CQbObject* first = place.GetFirst();
    if (!place.folder || !first)
        return nullptr;
    // The folder's descendants in order from `first` on, and past their end
    // from the start again, in one walk that stops at the answer: the
    // command's state asks this at every idle pass, of folders of any size.
    bool reached = false;
    CQbObject* beforeFirst = nullptr;
    CQbObject* found = FindDescendant(place.folder, [&](CQbObject* node) {
        reached = reached || node == first;
        if (node->GetState() != 1)
            return false;
        if (!reached && !beforeFirst)
            beforeFirst = node;
        return reached;
    });
    return found ? found : beforeFirst;
}

CCheckerConfig* CQbEditor::CreateCheckerConfig(std::int32_t kind)
{
    auto* config = new CCheckerConfig;
    switch (kind) {
    case RUN_FETCH_COMMENT:
    case RUN_FETCH_TITLE:
    case RUN_VIEW_BODY:
        config->forcedMethod = REQUEST_GET;
        config->ignoreItemSettings = TRUE;
        if (kind == RUN_FETCH_COMMENT)
            config->pageText = PAGE_TEXT_DIGEST;
        else if (kind == RUN_FETCH_TITLE)
            config->pageText = PAGE_TEXT_TITLE;
        else
            config->pageText = PAGE_TEXT_SOURCE;
        break;
    case RUN_WIZARD_TEST:
        config->ignoreItemSettings = TRUE;
        break;
    case RUN_VIEW_HEADERS:
        config->forcedMethod = REQUEST_HEAD;
        config->ignoreItemSettings = TRUE;
        break;
    default:
        break;
    }
    // Only the wizard's test reads the bodies where the results arrive: it
    // tries each template's expression on the page. The body view shows the
    // text its worker made of the body, the header view a HEAD answer's
    // headers.
    config->keepBodies = kind == RUN_WIZARD_TEST ? TRUE : FALSE;
    return config;
}

CQbObjectVector CQbEditor::GetRunObjects(
    std::int32_t kind, int scope, const CQbObjectVector& objects)
{
    CQbObjectVector nodes;
    switch (kind) {
    case RUN_CHECK:
        nodes = ExpandObjects(GetSelection(), scope);
        break;
    case RUN_FETCH_COMMENT:
    case RUN_FETCH_TITLE:
        nodes = GetSelection();
        break;
    case RUN_WIZARD_TEST:
    case RUN_VIEW_HEADERS:
    case RUN_VIEW_BODY:
        if (!objects.empty())
            nodes = objects;
        else if (CQbObject* current = GetCurrentObject())
            nodes.push_back(current);
        break;
    default:
        break;
    }
    return GetBrowsableTargets(nodes);
}

std::unique_ptr<CDownloaderConfig> CQbEditor::CreateDownloaderConfig()
{
    auto config = std::make_unique<CDownloaderConfig>();
    config->threadCount = 3;
    config->pause = 100;
    config->SetLevel(0);
    config->SetFollowOffsiteLinks(FALSE);
    config->linkConversion = LINKCONVERSION_ABSOLUTE;
    return config;
}

CQbObjectVector CQbEditor::GetSaveObjects(int scope, const CQbObjectVector& objects)
{
    return objects.empty() ? GetRunObjects(RUN_CHECK, scope, CQbObjectVector()) : objects;
}

BOOL CQbEditor::CanRun(const CQbObjectVector& objects)
{
    return !objects.empty() && !IsBusy();
}

BOOL CQbEditor::StopOwnedRuns(BOOL aborted)
{
    if (!services)
        return TRUE;
    const BOOL checkStopped = StopOwnedRun(GetChecker(), services->checkRunOwner, this, aborted);
    const BOOL saveStopped = StopOwnedRun(GetDownloader(), services->saveRunOwner, this, aborted);
    return checkStopped && saveStopped;
}

CQbColumnOwner* CQbEditor::GetColumnOwner() const
{
    return dynamic_cast<CQbColumnOwner*>(listEditable);
}

void CQbEditor::InsertNew(CQbObjectVector nodes, const CObjectSelection& place)
{
    CQbDoc* document = GetActiveDocument();
    if (document && !nodes.empty())
        document->Insert(nodes, place, FALSE);
    DeleteRefused(nodes);
}

void DeleteRefused(const CQbObjectVector& nodes)
{
    CQbObjectVector refused;
    for (CQbObject* node : nodes) {
        if (node && !node->GetParent())
            refused.push_back(node);
    }
    DeleteObjects(refused);
}

CQbEditor* GetViewEditor(CWnd* view)
{
    auto* frame = view ? dynamic_cast<CEditorFrame*>(view->GetParentFrame()) : nullptr;
    return frame ? frame->GetEditor() : nullptr;
}

BOOL ExecuteDragDrop(CQbEditor* editor, CQbEditable* view, COleDataObject* data, DROPEFFECT effect)
{
    if (!editor || !view || !data)
        return FALSE;
    CQbDoc* target = view->GetDocument();
    CWnd* mainWindow = AfxGetMainWnd();
    CQbDDParser parser(CreateDropParsers(mainWindow ? mainWindow->GetSafeHwnd() : nullptr, target));
    parser.Clear();
    if (!parser.CanParse(data))
        return FALSE;
    parser.effect = effect;
    if (!parser.Parse(data, effect))
        return FALSE;
    CQbObjectVector nodes = parser.nodes;
    CQbDoc* source = parser.sourceDocument;
    const CObjectSelection place = view->GetDropLocation();
    if (!editor->CanDrop(nodes, place))
        return FALSE;
    editor->Drop(nodes, place, source, target);
    // The nodes are the document's now, or, where it refused new ones,
    // still ours: the insert may have replaced some of them by aliases, so
    // the parser's list no longer names what is left.
    parser.Clear();
    if (!source)
        DeleteRefused(nodes);
    return TRUE;
}
