// The document window: the folder tree on the left and, on the right, the
// entry list above the browser pane. It wires the views to each other and to
// the configuration, owns the document's editing controller and the two run
// listeners that report its runs, routes the editing, check and save
// commands to the controller, runs the auto-save timer, keeps the undo and
// redo menu texts, decides when the browser pane shows, and stores its
// layout in the configuration.
#pragma once

#include "document/DocumentListener.h"
#include "document/QbEditableSelector.h"
#include "document/TreeListener.h"
#include "document/TreeStateOwner.h"
#include "foundation/ConfigSubject.h"
#include "platform/afx/MDIFrameWnd.h"
#include "platform/afx/SplitterWnd.h"
#include "shell/QbAppServices.h"
#include "shell/UICheckerListener.h"
#include "shell/UIDownloaderListener.h"
#include "ui/ListListener.h"
#include "ui/SplitterWndEx.h"

#include <memory>

class CMainFrame;
class CQbHtmlFrame;
class CQbListView;
class CQbTreeView;
class CQuibelDoc;

class CChildFrame : public CMDIChildWnd,
                    public CConfigListener,
                    public CTreeListener<CQbObject>,
                    public CListListener<CQbObject>,
                    public CQbEditableSelector,
                    public CDocumentWindowFace,
                    public CTreeStateOwner
{
public:
    CChildFrame();
    ~CChildFrame() override;

    // CQbEditableSelector: the active view when it is editable, else the
    // list.
    CQbEditable* GetActive() override;
    void SetActive(CQbEditable* editable) override;

    CChildFrame* GetChildFrame() override { return this; }
    CQbEditor* GetEditor() override { return m_editor.get(); }
    // "DefaultFile", the tree's width, the list's columns and the two
    // heights of the right side, once the browser pane has shown beside
    // the list (until then the stored heights stay).
    void StoreLayout() override;
    // The folder focused in the tree (the root for one without an ID) and
    // the expanded folders.
    CTreeState GetTreeState() const override;

    // A document with a path becomes "DefaultFile"; the first document
    // window shown while none is active shows maximised.
    void ActivateFrame(int showCommand = -1) override;
    BOOL OnCreateClient(LPCREATESTRUCT createStruct, CCreateContext* context) override;
    int OnCreate(LPCREATESTRUCT createStruct) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Plug-in commands first: always enabled, run with the main window's
    // services; every other command takes the class library's route.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

    void OnConfigChanged(const CQuibelConfig& previous) override;
    // A folder chosen in the tree, an entry chosen in the list.
    void OnFolderSelected(CQbObject* folder) override;
    void OnListNotify(CQbObject* node, int flag) override;

    CQbTreeView* GetTreeView() const { return m_tree; }
    CQbListView* GetListView() const { return m_list; }
    CQbHtmlFrame* GetHtmlFrame() const { return m_html; }
    CSplitterWndEx& GetInnerSplitter() { return m_inner; }
    CUICheckerListener& GetCheckListener() { return m_checkListener; }
    CUIDownloaderListener& GetSaveListener() { return m_saveListener; }

    // The browser pane follows the node by "ShowHtmlView": 2 never shows,
    // 1 always shows (the node's saved page, else a blank page), 0 shows
    // only a node that has a saved page.
    void UpdateHtmlView(CQbObject* node);
    // The value an importance command sets; 0 for another id.
    static int ImportanceOfCommand(UINT id);

private:
    void RegisterCommands();
    void RegisterEditCommands();
    void RegisterViewCommands();
    void RegisterRunCommands();
    void RegisterToolCommands();

    CMainFrame* GetMainFrame() const;
    CQuibelDoc* GetDocument() const;
    // The main window's services; null without a main window.
    CQbAppServices* GetServices() const;

    void ArmAutoSaveTimer();
    void OnAutoSaveTimer();
    // The undo or redo item's text and state.
    void UpdateUndoRedo(CCmdUI* cmdUI, bool undo);
    // Undoes (or redoes) the active document's last edit; a failure is shown.
    void StepHistory(bool undo);
    void SelectAllRows();
    void InvertSelection();
    // Asks for the save parameters, then starts page saving with them.
    void SavePagesWithParameters();
    void RenumberIDs();
    void SplitView();
    void OnSelectObject(CQbObject* node);
    // Shows the node's status text and remembers what the status bar shows.
    void ShowStatusOf(CQbObject* node);
    // After a change of the document the status bar shows the status text
    // of the selection as it is now, unless it shows something else by now.
    void FollowSelectionStatus();
    // The row heights of the right side, when both rows show.
    void ReadPaneHeights();
    void OnDestroy();

    CSplitterWnd m_outer;
    CSplitterWndEx m_inner;
    // Owned by the splitters.
    CQbTreeView* m_tree = nullptr;
    CQbListView* m_list = nullptr;
    CQbHtmlFrame* m_html = nullptr;
    std::unique_ptr<CQbEditor> m_editor;
    CUICheckerListener m_checkListener;
    CUIDownloaderListener m_saveListener;
    BOOL m_firstActivation = TRUE;
    int m_listHeight = -1;
    int m_htmlHeight = -1;
    // Whether the browser pane has shown beside the list in this window.
    bool m_browserPaneShown = false;
    CString m_undoText;
    int m_undoParen = -1;
    CString m_redoText;
    int m_redoParen = -1;
    bool m_listening = false;

    // Hears every change of the document for the status text.
    class CStatusFollower : public CDocumentListener
    {
    public:
        explicit CStatusFollower(CChildFrame& frame)
            : m_frame(frame)
        {
        }
        void OnObjectsRemoved(const CQbObjectVector&, const CQbObjectVector&) override { Queue(); }
        void OnObjectsInserted(const CQbObjectVector&) override { Queue(); }
        void OnObjectsMoved(CQbObject*, const CQbObjectVector&) override { Queue(); }
        void OnObjectChanged(CQbObject*) override { Queue(); }
        void OnFolderSorted(CQbObject*) override { Queue(); }
        void OnFolderUpdated(CQbObject*) override { Queue(); }

    private:
        void Queue();

        CChildFrame& m_frame;
        bool m_queued = false;
    };
    CStatusFollower m_statusFollower {*this};
    CQuibelDoc* m_followedDocument = nullptr;
    // The status bar's text as this window last set it for a node.
    CString m_statusText;
};
