// The editing controller of one document window. Every editing command of
// the window, from the menu, a toolbar button, a key, a drag or a drop,
// comes as a pair: a test (may it be done now; the window enables the
// command by it) and an action that runs the test again and does nothing
// when it fails. The controller keeps no state of its own: each test reads
// the window's two editable views (the folder tree and the list), the
// program's cut/copy buffer and the nodes afresh, and every change goes
// through the document's operations, so that it can be undone.
//
// It also starts, stops and reports the main window's link-check and
// page-save runs and answers whether a run of the main window is active;
// while one is, runs of either kind do not start, in any window, and nothing
// is deleted.
//
// Used on the user-interface thread only.
#pragma once

#include "checker/CheckerListener.h"
#include "document/QbEditable.h"
#include "document/QbEditorFace.h"
#include "model/CheckResult.h"
#include "model/ObjectSelection.h"
#include "platform/WinTypes.h"
#include "platform/afx/OleData.h"
#include "platform/text/CString.h"
#include "platform/threads/AfxSync.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCheckerConfig;
class CDownloader;
class CDownloaderConfig;
class CDownloaderListener;
class CQbApp;
class CQbChecker;
class CQbColumnOwner;
class CQbDoc;
class CQbEditableSelector;
class CWnd;
struct ChangeStateOptions;

using CQbCheckerListenerVector = std::vector<CQbCheckerListener*>;

class CQbEditor : public CQbEditorFace
{
public:
    // The three faces belong to the document window, which outlives the
    // controller.
    CQbEditor(CQbEditable* treeEditable, CQbEditable* listEditable, CQbEditableSelector* selector);
    CQbEditor(const CQbEditor&) = delete;
    CQbEditor& operator=(const CQbEditor&) = delete;

    // "削除してよろしいですか？" with Yes and No; TRUE for Yes.
    virtual BOOL ConfirmDelete();
    // A drag of the nodes out of the window.
    virtual void StartDrag(CQbDoc* document, const CQbObjectVector& nodes);
    // Stops the runs this controller started, without their results, and
    // leaves the services' records of it.
    ~CQbEditor() override;
    // The node's folder in the tree and the node in the list; the root alone
    // in the tree.
    void ShowObject(CQbObject* node) override;

    // The selection goes to the cut/copy buffer.
    virtual BOOL CanCut();
    virtual void Cut();
    BOOL CanCopy() override;
    void Copy() override;
    // The buffer's nodes at the insert place: a cut moves them (also from
    // another document) and empties the buffer, a copy inserts copies and
    // keeps them for the next paste.
    virtual BOOL CanPaste();
    virtual void Paste();
    // New aliases of a copy's nodes at the insert place.
    virtual BOOL CanPasteShortcut();
    virtual void PasteShortcut();
    // New aliases of the selection: at the end of the parent of the tree's
    // folder while the tree is active, else at the insert place.
    virtual BOOL CanCreateShortcut();
    virtual void CreateShortcut();
    // Refused while a run is active or the property dialog is shown; asks
    // first.
    BOOL CanDelete() override;
    void Delete() override;
    virtual BOOL CanPropertiesOf(CQbObject* node);
    virtual BOOL CanProperties();
    virtual void Properties();
    // An open property dialog switches to the node.
    virtual void PropertiesOf(CQbObject* node);
    // A new node of type 1 (favorite), 2 (folder), 4 (separator) or 5
    // (virtual folder) goes to the property dialog, which inserts it at the
    // insert place when the user confirms it.
    virtual BOOL CanNewObject();
    virtual void NewObject(std::int32_t type, const CString& title, const CString& url);
    // Opens the selection; with Shift held, each node's check URL.
    BOOL CanBrowse() override;
    void Browse() override;
    BOOL CanDrag() override;
    void Drag() override;
    // Dropped nodes at the place: with a source document they are moved
    // (from there), else inserted as new nodes, favorites whose address the
    // document holds becoming aliases. `nodes` then lists what was inserted;
    // nodes that the document refused stay parentless and the caller's.
    virtual BOOL CanDrop(const CQbObjectVector& nodes, const CObjectSelection& place);
    virtual void Drop(
        CQbObjectVector& nodes, const CObjectSelection& place, CQbDoc* source, CQbDoc* target);
    // The insert place's folder by the list view's sort column.
    virtual BOOL CanSortByColumn();
    virtual void SortByColumn();
    // A virtual folder at the insert place is generated again.
    virtual BOOL CanRefresh();
    virtual void Refresh();
    // Shows the node the current alias or result stands for.
    virtual BOOL CanShowLinkTarget();
    virtual void ShowLinkTarget();

    // A link-check run of a kind (RUN_CHECK ... RUN_VIEW_BODY) over the
    // selection expanded by the scope (kind 0), the selection (kinds 1, 2) or
    // the given nodes, else the current node (kinds 3-5), each node as the
    // favorite it stands for and once. The document, the window's listener
    // and the extra listeners hear of it.
    virtual BOOL CanStartCheck(std::int32_t kind, int scope);
    virtual BOOL StartCheck(std::int32_t kind, int scope, const CQbObjectVector& objects,
        const CQbCheckerListenerVector& extraListeners);
    // A fetched page's headers or body in the page-source dialog, captioned
    // with the node's check URL; FALSE when the dialog cannot be shown. The
    // body is the text its worker made of it (PAGE_TEXT_SOURCE), never
    // converted here on the window's thread.
    virtual BOOL ShowHeaders(CQbObject* node, const CCheckResult& result);
    virtual BOOL ShowBody(CQbObject* node, const CCheckResult& result);
    // A page-save run into the save folder over the given nodes, else the
    // selection expanded by the scope, one job per address without its
    // fragment. A missing save folder is shown and nothing starts. Non-empty
    // `content` is the captured page of a run with one job (as the browser
    // copied it, in UTF-8), saved in place of a download. Without `config`
    // the run saves the pages alone with their
    // resources; a given one is completed and taken over either way.
    virtual BOOL CanSavePages(int scope);
    virtual BOOL SavePages(int scope, const CQbObjectVector& objects, const CString& content,
        std::unique_ptr<CDownloaderConfig> config);
    // Stops the main window's runs, whichever window started them, offering
    // to end workers that do not stop by force.
    virtual BOOL CanStop();
    virtual void Stop();
    // TRUE while a run of the main window is active.
    virtual BOOL IsBusy();
    // The state-change targets get the options.
    virtual BOOL CanChangeState(const ChangeStateOptions& options);
    virtual void ChangeState(const ChangeStateOptions& options);
    // Opens and shows the next updated node at or after the insert place.
    virtual BOOL CanShowNextUpdated();
    virtual void ShowNextUpdated();
    virtual void AdjustColumns();
    virtual CQbChecker* GetChecker();
    virtual CDownloader* GetDownloader();
    // Sets the focused node's importance (-99999 to 99999) as an edit.
    virtual BOOL CanSetImportance(std::int32_t value);
    virtual void SetImportance(std::int32_t value);

    // The names the views and the document window use for some of the
    // operations above.
    BOOL CanCreateObject() { return CanNewObject(); }
    void CreateObject(std::int32_t type, const CString& title, const CString& url)
    {
        NewObject(type, title, url);
    }
    BOOL CanSort() { return CanSortByColumn(); }
    void Sort() { SortByColumn(); }
    BOOL CanShowProperties() override { return CanProperties(); }
    void ShowProperties() override { Properties(); }
    void ShowPropertiesOf(CQbObject* node) { PropertiesOf(node); }
    void ShowFetchedHeaders(CQbObject* node, const CCheckResult& result) override
    {
        ShowHeaders(node, result);
    }
    void ShowFetchedBody(CQbObject* node, const CCheckResult& result) override
    {
        ShowBody(node, result);
    }

    CQbEditable* GetActiveEditable();
    BOOL HasActiveEditable();
    CQbDoc* GetActiveDocument() override;
    CQbObjectVector GetSelection();
    CQbObjectVector GetDragObjects();
    CQbObject* GetCurrentObject();
    CQbObject* GetFocusedObject();
    BOOL HasFocusedObject();
    // The tree's folder, whichever view is active.
    CQbObject* GetCurrentFolder();
    // Where new nodes go: into the tree's folder, in front of the first
    // selected list entry while the list is active (unless `treeOnly`), else
    // at the top of the folder.
    CObjectSelection GetInsertPosition(BOOL treeOnly);
    void ActivateListView() override;
    void ActivateTreeView();

    // The selection expanded by the options' scope, the nodes that can be
    // checked, in order.
    CQbObjectVector GetStateChangeTargets(const ChangeStateOptions& options);
    // The nodes that can stand behind an alias, in order.
    static CQbObjectVector GetShortcutSources(const CQbObjectVector& nodes);
    // The first node in state 1 among the place's folder's descendants,
    // starting at the place's first node and going round; null when the
    // place has no folder or no first node.
    static CQbObject* FindNextUpdated(const CObjectSelection& place);
    // The settings of a run of the kind: the request it forces and whether
    // the workers only fetch (no update judgement).
    static CCheckerConfig* CreateCheckerConfig(std::int32_t kind);
    // The settings of a page-save run without the save parameters: three
    // workers, the pages and their resources only, other links absolute.
    static std::unique_ptr<CDownloaderConfig> CreateDownloaderConfig();

    // The nodes a run of the kind would take; empty for an unknown kind.
    CQbObjectVector GetRunObjects(std::int32_t kind, int scope, const CQbObjectVector& objects);
    // The nodes a page-save run takes: the given ones, else those of a
    // link check of the scope.
    CQbObjectVector GetSaveObjects(int scope, const CQbObjectVector& objects);
    // A list to run over and no run active.
    BOOL CanRun(const CQbObjectVector& objects);
    // Stops the runs this controller started; `aborted` reaches the
    // listeners. FALSE when one would not stop.
    BOOL StopOwnedRuns(BOOL aborted);

    void SetCheckListener(CQbCheckerListener* listener) { checkListener = listener; }
    void SetSaveListener(CDownloaderListener* listener) { saveListener = listener; }
    void SetServices(CQbApp* newServices) { services = newServices; }
    CQbApp* GetServices() const { return services; }

private:
    CQbColumnOwner* GetColumnOwner() const;
    // A closing window's runs, when this controller started them: their
    // listeners are going away, so workers that will not stop are ended by
    // force.
    void EndOwnedRuns();
    BOOL StartCheckRun(const CQbObjectVector& objects, const CQbCheckerListenerVector& listeners,
        CCheckerConfig* config);
    BOOL StartPageSaveRun(const CQbObjectVector& objects,
        const std::vector<CDownloaderListener*>& listeners,
        std::unique_ptr<CDownloaderConfig> config, const CString& content);
    // The active document inserts the nodes; those it refused are deleted.
    void InsertNew(CQbObjectVector nodes, const CObjectSelection& place);

    // Serialises the busy test and the stop command.
    CMutex runLock;
    CQbEditable* treeEditable;
    CQbEditable* listEditable;
    CQbEditableSelector* selector;
    CQbCheckerListener* checkListener = nullptr;
    CDownloaderListener* saveListener = nullptr;
    CQbApp* services = nullptr;
};

// The document window as its views see it: the window that holds a view
// holds the view's editing controller. The document window implements it.
class CEditorFrame
{
public:
    virtual ~CEditorFrame() = default;
    // Null while the window has none.
    virtual CQbEditor* GetEditor() = 0;
};

// Deletes the nodes of an insert that the document refused: they are left
// without a parent and still the caller's.
void DeleteRefused(const CQbObjectVector& nodes);

// The controller of the document window that holds the view; null when the
// view is in no such window.
CQbEditor* GetViewEditor(CWnd* view);

// The drop handler of the folder tree and of the list: the data's nodes go
// to the controller's Drop at the view's drop place. TRUE when they did;
// data that gives no nodes, or a place that takes none, is refused and what
// was made of it freed.
BOOL ExecuteDragDrop(CQbEditor* editor, CQbEditable* view, COleDataObject* data, DROPEFFECT effect);
