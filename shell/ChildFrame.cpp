#include "shell/ChildFrame.h"

#include "checker/Downloader.h"
#include "checker/DownloaderConfig.h"
#include "checker/QbChecker.h"
#include "document/EditingFunctions.h"
#include "document/ObjectClipboard.h"
#include "document/QbCommandManager.h"
#include "document/QbEditor.h"
#include "document/QuibelDoc.h"
#include "foundation/AppPaths.h"
#include "foundation/ConfigDefaults.h"
#include "foundation/FileUtils.h"
#include "model/ChangeStateOptions.h"
#include "model/ObjectIdPool.h"
#include "model/OpenDocuments.h"
#include "platform/afx/DocTemplate.h"
#include "platform/afx/Menu.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/ui/ListCtrl.h"
#include "platform/window/WaitCursor.h"
#include "resources/Resource.h"
#include "shell/AppServices.h"
#include "shell/MainFrame.h"
#include "shell/PluginManager.h"
#include "ui/ChangeStateDlg.h"
#include "ui/CheckListBoxEx.h"
#include "ui/ColumnDlg.h"
#include "ui/OptionDlg.h"
#include "ui/QbListView.h"
#include "ui/QbTreeView.h"
#include "ui/SaveParamDlg.h"
#include "ui/browser/QbHtmlFrame.h"

#include <QAction>

#include <algorithm>

namespace {

constexpr UINT_PTR kAutoSaveTimer = 1;

// The importance each command sets.
constexpr std::pair<UINT, int> kImportances[] = {
    {ID_IMPORTANCE_PLUS1000, 1000},
    {ID_IMPORTANCE_PLUS100, 100},
    {ID_IMPORTANCE_ZERO, 0},
    {ID_IMPORTANCE_MINUS100, -100},
    {ID_IMPORTANCE_MINUS1000, -1000},
};

constexpr UINT kSelectedAndFocused = LVIS_SELECTED | LVIS_FOCUSED;

// The selected rows in ascending order, which lose their selected and
// focused states.
std::vector<int> TakeListSelection(CListCtrl& list)
{
    std::vector<int> rows;
    for (int row = list.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = list.GetNextItem(row, LVNI_SELECTED))
        rows.push_back(row);
    for (int row : rows)
        list.SetItemState(row, 0, kSelectedAndFocused);
    return rows;
}

// The first row is made visible and the selection mark; then each row is
// selected and focused in order, so the last one ends focused.
void SelectListRows(CListCtrl& list, const std::vector<int>& rows)
{
    list.EnsureVisible(rows.front(), FALSE);
    list.SetSelectionMark(rows.front());
    for (int row : rows)
        list.SetItemState(row, kSelectedAndFocused, kSelectedAndFocused);
}

// The shares of the window that the panes take where no size is stored.
constexpr double kTreeShare = 0.4;
constexpr double kListShare = 0.6;
constexpr double kHtmlShare = 0.4;

} // namespace

CChildFrame::CChildFrame()
{
    RegisterCommands();
}

CChildFrame::~CChildFrame()
{
    if (m_hWnd)
        DestroyWindow();
}

int CChildFrame::ImportanceOfCommand(UINT id)
{
    for (const auto& [command, value] : kImportances) {
        if (command == id)
            return value;
    }
    return 0;
}

CMainFrame* CChildFrame::GetMainFrame() const
{
    return dynamic_cast<CMainFrame*>(m_pMDIFrame);
}

CQbAppServices* CChildFrame::GetServices() const
{
    CMainFrame* main = GetMainFrame();
    return main ? main->GetServices() : nullptr;
}

CQuibelDoc* CChildFrame::GetDocument() const
{
    return m_tree ? m_tree->GetDocument() : nullptr;
}

BOOL CChildFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context)
{
    if (!m_outer.CreateStatic(this, 1, 2)
        || !m_inner.CreateStatic(&m_outer, 2, 1, WS_CHILD | WS_VISIBLE, m_outer.IdFromRowCol(0, 1)))
        return FALSE;

    // The window has its real size only once it shows: the splitters give
    // the panes their sizes then, a share of that size where none is stored.
    const CQuibelConfig& config = CQuibelConfig::Instance();
    if (!m_outer.CreateView(
            0, 0, RUNTIME_CLASS(CQbTreeView), SIZE {config.TreeViewWidth, 0}, context)
        || !m_inner.CreateView(
            0, 0, RUNTIME_CLASS(CQbListView), SIZE {0, config.ListViewHeight}, context))
        return FALSE;
    m_tree = dynamic_cast<CQbTreeView*>(m_outer.GetPane(0, 0));
    m_list = dynamic_cast<CQbListView*>(m_inner.GetPane(0, 0));
    auto* html = new CQbHtmlFrame;
    if (!html->Create(&m_inner, m_inner.IdFromRowCol(1, 0))
        || !m_inner.AddPane(1, 0, html, SIZE {0, config.HtmlFrameHeight})) {
        delete html;
        return FALSE;
    }
    if (config.TreeViewWidth < 1)
        m_outer.SetColumnShare(0, kTreeShare);
    if (config.ListViewHeight < 1)
        m_inner.SetRowShare(0, kListShare);
    if (config.HtmlFrameHeight < 1)
        m_inner.SetRowShare(1, kHtmlShare);
    m_html = html;
    if (!m_tree || !m_list)
        return FALSE;

    m_tree->AddListener(m_list);
    m_tree->AddListener(this);
    m_list->AddListener(m_tree);
    m_list->AddListener(this);

    CConfigSubject& subject = GetConfigSubject();
    subject.AddListener(this);
    subject.AddListener(m_tree);
    subject.AddListener(m_list);
    m_listening = true;

    m_editor = std::make_unique<CQbEditor>(m_tree, m_list, this);
    m_checkListener.SetEditor(m_editor.get());
    m_checkListener.SetDocumentWindow(GetSafeHwnd());
    m_saveListener.SetDocumentWindow(GetSafeHwnd());
    m_editor->SetCheckListener(&m_checkListener);
    m_editor->SetSaveListener(&m_saveListener);
    m_editor->SetServices(GetServices());
    m_followedDocument = GetDocument();
    if (m_followedDocument)
        m_followedDocument->AddDocumentListener(&m_statusFollower);
    return TRUE;
}

int CChildFrame::OnCreate(LPCREATESTRUCT createStruct)
{
    if (CMDIChildWnd::OnCreate(createStruct) == -1)
        return -1;
    ArmAutoSaveTimer();
    return 0;
}

void CChildFrame::ActivateFrame(int showCommand)
{
    CQuibelDoc* document = GetDocument();
    if (document && !document->GetPathName().IsEmpty())
        CQuibelConfig::Instance().DefaultFile = document->GetPathName();
    if (m_firstActivation && m_pMDIFrame && !m_pMDIFrame->MDIGetActive()) {
        m_firstActivation = FALSE;
        showCommand = SW_MAXIMIZE;
    }
    CMDIChildWnd::ActivateFrame(showCommand);
}

CQbEditable* CChildFrame::GetActive()
{
    if (auto* editable = dynamic_cast<CQbEditable*>(GetActiveView()))
        return editable;
    return m_list;
}

void CChildFrame::SetActive(CQbEditable* editable)
{
    if (auto* view = dynamic_cast<CView*>(editable))
        SetActiveView(view);
}

CTreeState CChildFrame::GetTreeState() const
{
    CTreeState state;
    if (!m_tree)
        return state;
    CQbObject* focused = m_tree->GetFocused();
    CQuibelDoc* document = GetDocument();
    if (focused && focused->GetID() < 0 && document)
        focused = document->GetRoot();
    state.SetSelectedFolder(focused);
    state.SetExpandedFolders(m_tree->GetExpandedFolders());
    return state;
}

void CChildFrame::ReadPaneHeights()
{
    // Until the browser pane has shown beside the list, both rows have only
    // the sizes of a layout nobody saw (the pane is hidden as soon as the
    // first entry without a saved page is chosen): nothing is read.
    if (!m_browserPaneShown || m_inner.GetHiddenRow() >= 0 || !m_inner.HasRealSize())
        return;
    // In a window smaller than the one the user set them in, the rows show
    // in proportion; the heights the user left are the ones kept.
    m_listHeight = m_inner.GetHeldSize(m_list);
    m_htmlHeight = m_inner.GetHeldSize(m_html);
}

void CChildFrame::StoreLayout()
{
    CQuibelConfig& config = CQuibelConfig::Instance();
    CQuibelDoc* document = GetDocument();
    if (document && !document->GetPathName().IsEmpty())
        config.DefaultFile = document->GetPathName();
    if (m_tree)
        m_tree->SaveWidthToConfig();
    if (m_list)
        m_list->SaveLayoutToConfig();
    ReadPaneHeights();
    // A window whose browser pane never showed beside the list has no
    // heights of its own: those the user left in an earlier run stay.
    if (m_listHeight < 0 || m_htmlHeight < 0)
        return;
    config.ListViewHeight = m_listHeight;
    config.HtmlFrameHeight = m_htmlHeight;
}

void CChildFrame::UpdateHtmlView(CQbObject* node)
{
    if (!m_html)
        return;
    ReadPaneHeights();
    const bool hidden = m_inner.GetHiddenRow() >= 0;
    const CString page = ResolveObjectPath(node);
    switch (CQuibelConfig::Instance().ShowHtmlView) {
    case 2:
        if (!hidden)
            m_inner.HideRow(1);
        break;
    case 1:
        if (hidden)
            m_inner.ShowRow();
        m_html->Navigate(page.IsEmpty() ? CString("about:blank") : page);
        break;
    case 0:
        if (page.IsEmpty()) {
            if (!hidden)
                m_inner.HideRow(1);
        } else {
            if (hidden)
                m_inner.ShowRow();
            m_html->Navigate(page);
        }
        break;
    default:
        break;
    }
    if (m_inner.GetHiddenRow() < 0)
        m_browserPaneShown = true;
}

void CChildFrame::OnFolderSelected(CQbObject* folder)
{
    if (!m_tree || GetActive() != static_cast<CQbEditable*>(m_tree))
        return;
    if (m_editor)
        m_editor->ShowPropertiesOf(folder);
    UpdateHtmlView(folder);
    if (folder)
        ShowStatusOf(folder);
}

void CChildFrame::OnListNotify(CQbObject* node, int)
{
    if (!m_list || GetActive() != static_cast<CQbEditable*>(m_list))
        return;
    if (m_editor)
        m_editor->ShowPropertiesOf(node);
    UpdateHtmlView(node);
    if (node)
        ShowStatusOf(node);
}

void CChildFrame::ShowStatusOf(CQbObject* node)
{
    CMainFrame* main = GetMainFrame();
    if (!main || !main->GetStatusBar())
        return;
    if (node)
        SetStatusText(node->GetStatusText());
    else
        main->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
    // As the bar shows it (a password in a URL is masked).
    m_statusText = main->GetStatusBar()->GetPaneText(0);
}

void CChildFrame::FollowSelectionStatus()
{
    CMainFrame* main = GetMainFrame();
    if (m_statusText.IsEmpty() || !main || !main->GetStatusBar() || main->MDIGetActive() != this
        || main->GetStatusBar()->GetPaneText(0) != m_statusText)
        return;
    CQbEditable* active = GetActive();
    ShowStatusOf(active ? active->GetCurrent() : nullptr);
}

void CChildFrame::CStatusFollower::Queue()
{
    if (m_queued)
        return;
    m_queued = true;
    // After every listener, the views among them, has heard of the change.
    QMetaObject::invokeMethod(
        &m_frame,
        [this] {
            m_queued = false;
            m_frame.FollowSelectionStatus();
        },
        Qt::QueuedConnection);
}

void CChildFrame::OnConfigChanged(const CQuibelConfig&)
{
    ArmAutoSaveTimer();
    if (m_editor)
        UpdateHtmlView(m_editor->GetCurrentObject());
}

void CChildFrame::ArmAutoSaveTimer()
{
    const int period = CQuibelConfig::Instance().AutoSaveTime;
    if (period < 1)
        KillTimer(kAutoSaveTimer);
    else
        SetTimer(kAutoSaveTimer, static_cast<UINT>(period));
}

void CChildFrame::OnAutoSaveTimer()
{
    CQuibelDoc* document = GetDocument();
    // A document without changes, or one never saved, is left alone.
    if (!document || !document->IsModified() || document->GetPathName().IsEmpty())
        return;
    KillTimer(kAutoSaveTimer);
    CString text;
    text.Format("自動保存[%s]...", document->GetPathName().GetString());
    SetStatusText(text);
    SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
    SetStatusText(text + "完了");
    ArmAutoSaveTimer();
}

LRESULT CChildFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        if (wParam == kAutoSaveTimer) {
            OnAutoSaveTimer();
            return 0;
        }
        break;
    case WM_SELECTOBJECT:
        OnSelectObject(reinterpret_cast<CQbObject*>(wParam));
        return 0;
    case WM_DESTROY:
        OnDestroy();
        break;
    default:
        break;
    }
    return CMDIChildWnd::WindowProc(message, wParam, lParam);
}

void CChildFrame::OnSelectObject(CQbObject* node)
{
    // Only a node of an open document's tree is ever followed.
    if (!node || !IsOpenDocumentNode(node) || !m_tree || !m_list)
        return;
    if (CQbObject* parent = node->GetParent())
        static_cast<CQbEditable*>(m_tree)->Select(parent, TRUE);
    static_cast<CQbEditable*>(m_list)->Select(node, TRUE);
}

BOOL CChildFrame::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    if (CFunctionEntry* entry = CPluginManager::Instance().FindFunctionEntry(id)) {
        if (code == CN_UPDATE_COMMAND_UI) {
            static_cast<CCmdUI*>(extra)->Enable(TRUE);
        } else if (code == CN_COMMAND) {
            if (handlerInfo)
                handlerInfo->pTarget = this;
            else
                // The plug-in has told the user of its failure itself.
                entry->Execute(GetServices());
        }
        return TRUE;
    }
    return CMDIChildWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

void CChildFrame::OnDestroy()
{
    if (CMainFrame* main = GetMainFrame())
        main->CloseDialogsOf(m_editor.get());
    // No run of this window reports to it once it is gone: its listeners
    // leave the drivers, and the controller stops the runs it started.
    if (CQbAppServices* services = GetServices()) {
        if (services->checker)
            services->checker->RemoveListener(&m_checkListener);
        if (services->downloader)
            services->downloader->RemoveListener(&m_saveListener);
    }
    m_editor.reset();
    if (m_followedDocument) {
        m_followedDocument->RemoveDocumentListener(&m_statusFollower);
        m_followedDocument = nullptr;
    }
    if (m_listening) {
        CConfigSubject& subject = GetConfigSubject();
        subject.RemoveListener(m_list);
        subject.RemoveListener(m_tree);
        subject.RemoveListener(this);
        m_listening = false;
    }
}

void CChildFrame::RegisterCommands()
{
    RegisterEditCommands();
    RegisterViewCommands();
    RegisterRunCommands();
    RegisterToolCommands();
}

void CChildFrame::UpdateUndoRedo(CCmdUI* cmdUI, bool undo)
{
    CQuibelDoc* document = GetDocument();
    CQbCommandManager* history = document ? document->GetCommandManager() : nullptr;
    const BOOL possible = history && (undo ? history->CanUndo() : history->CanRedo());
    if (cmdUI->m_pMenu) {
        CString& base = undo ? m_undoText : m_redoText;
        int& paren = undo ? m_undoParen : m_redoParen;
        if (base.IsEmpty()) {
            cmdUI->m_pMenu->GetMenuString(cmdUI->m_nID, base, MF_BYCOMMAND);
            paren = base.Find('(');
        }
        if (!base.IsEmpty() && paren >= 0) {
            const CString name = !history ? CString()
                : undo                    ? history->GetUndoName()
                                          : history->GetRedoName();
            cmdUI->SetText(
                name.IsEmpty() ? base : base.Left(paren) + " - " + name + base.Mid(paren));
        }
    }
    cmdUI->Enable(possible);
}

void CChildFrame::StepHistory(bool undo)
{
    CQuibelDoc* document = GetDocument();
    CQbCommandManager* history = document ? document->GetCommandManager() : nullptr;
    if (!history || !(undo ? history->CanUndo() : history->CanRedo()))
        return;
    const CString name = undo ? history->GetUndoName() : history->GetRedoName();
    try {
        if (undo)
            history->Undo();
        else
            history->Redo();
    } catch (const CCommandError& error) {
        // The history has stepped past the edit that failed, as it does for
        // every failure; the user learns which edit the document now lacks.
        CString text;
        if (name.IsEmpty())
            text = undo ? "元に戻せませんでした。" : "やり直せませんでした。";
        else
            text.Format(undo ? "「%s」を元に戻せませんでした。" : "「%s」をやり直せませんでした。",
                name.GetString());
        if (error.HasOwnText())
            text += "\n" + error.GetMessage();
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
}

void CChildFrame::RegisterEditCommands()
{
    AddCommand(ID_EDIT_UNDO, [this] { StepHistory(true); });
    AddUpdateCommandUI(ID_EDIT_UNDO, [this](CCmdUI* cmdUI) { UpdateUndoRedo(cmdUI, true); });
    AddCommand(ID_EDIT_REDO, [this] { StepHistory(false); });
    AddUpdateCommandUI(ID_EDIT_REDO, [this](CCmdUI* cmdUI) { UpdateUndoRedo(cmdUI, false); });

    // The editing controller's pairs: the command runs, its test enables.
    struct Pair
    {
        UINT id;
        BOOL (CQbEditor::*test)();
        void (CQbEditor::*action)();
    };
    const Pair pairs[] = {
        {ID_EDIT_CUT, &CQbEditor::CanCut, &CQbEditor::Cut},
        {ID_EDIT_COPY, &CQbEditor::CanCopy, &CQbEditor::Copy},
        {ID_EDIT_PASTE, &CQbEditor::CanPaste, &CQbEditor::Paste},
        {ID_EDIT_DELETE, &CQbEditor::CanDelete, &CQbEditor::Delete},
        {ID_PASTE_SHORTCUT, &CQbEditor::CanPasteShortcut, &CQbEditor::PasteShortcut},
        {ID_CREATE_SHORTCUT, &CQbEditor::CanCreateShortcut, &CQbEditor::CreateShortcut},
        {ID_SHOW_LINK_TARGET, &CQbEditor::CanShowLinkTarget, &CQbEditor::ShowLinkTarget},
        {ID_VIEW_REFRESH, &CQbEditor::CanRefresh, &CQbEditor::Refresh},
        {ID_BROWSE, &CQbEditor::CanBrowse, &CQbEditor::Browse},
        {ID_PROPERTIES, &CQbEditor::CanProperties, &CQbEditor::Properties},
        {ID_SHOW_NEXT_UPDATED, &CQbEditor::CanShowNextUpdated, &CQbEditor::ShowNextUpdated},
        {ID_BUTTON_NEXT_UPDATED, &CQbEditor::CanShowNextUpdated, &CQbEditor::ShowNextUpdated},
    };
    for (const Pair& pair : pairs) {
        AddCommand(pair.id, [this, action = pair.action] {
            if (m_editor)
                (m_editor.get()->*action)();
        });
        AddUpdateCommandUI(pair.id, [this, test = pair.test](CCmdUI* cmdUI) {
            cmdUI->Enable(m_editor && (m_editor.get()->*test)());
        });
    }
    // The toolbar's buttons run the same but are enabled by the focus.
    const Pair buttons[] = {
        {ID_BUTTON_CUT, nullptr, &CQbEditor::Cut},
        {ID_BUTTON_COPY, nullptr, &CQbEditor::Copy},
        {ID_BUTTON_PROPERTIES, nullptr, &CQbEditor::Properties},
    };
    for (const Pair& button : buttons) {
        AddCommand(button.id, [this, action = button.action] {
            if (m_editor)
                (m_editor.get()->*action)();
        });
        AddUpdateCommandUI(button.id,
            [this](CCmdUI* cmdUI) { cmdUI->Enable(m_editor && m_editor->HasFocusedObject()); });
    }
    AddCommand(ID_BUTTON_PASTE, [this] {
        if (m_editor)
            m_editor->Paste();
    });
    AddUpdateCommandUI(ID_BUTTON_PASTE, [this](CCmdUI* cmdUI) {
        cmdUI->Enable(
            m_editor && m_editor->HasFocusedObject() && CObjectClipboard::Instance().HasContent());
    });

    AddCommand(ID_LIST_SELECT_ALL, [this] { SelectAllRows(); });
    AddCommand(ID_LIST_INVERT_SELECTION, [this] { InvertSelection(); });
    AddCommand(ID_TREE_EXPAND_ALL, [this] {
        if (m_tree)
            m_tree->ExpandAll();
    });
    AddCommand(ID_TREE_COLLAPSE_ALL, [this] {
        if (m_tree)
            m_tree->CollapseAll();
    });

    // New nodes of each type.
    const std::pair<UINT, std::int32_t> creations[] = {
        {ID_NEW_FOLDER, OBJECT_TYPE_FOLDER},
        {ID_NEW_URL, OBJECT_TYPE_URL},
        {ID_NEW_SEPARATOR, OBJECT_TYPE_SEPARATOR},
        {ID_NEW_VIRTUAL_FOLDER, OBJECT_TYPE_VIRTUALFOLDER},
    };
    for (const auto& [id, type] : creations) {
        AddCommand(id, [this, type = type] {
            if (m_editor)
                m_editor->CreateObject(type, CString(), CString());
        });
        AddUpdateCommandUI(
            id, [this](CCmdUI* cmdUI) { cmdUI->Enable(m_editor && m_editor->CanCreateObject()); });
    }
    AddCommand(ID_NEW_URL_FROM_BROWSER, [this] {
        CString url;
        CString title;
        // The browsers asked are those that answer DDE, and no Linux browser
        // does: an empty new entry would look as if the command had worked.
        if (!QueryBrowserWindowInfo(url, title)) {
            AfxMessageBox(
                "ブラウザから情報を取得できませんでした。\n"
                "この機能はDDEで応答するブラウザからページのURLとタイトルを取得しますが、"
                "Linuxのブラウザは応答しません。\n"
                "URLを作成するには「URLの作成」を使うか、ブラウザからURLをドラッグしてください。",
                MB_OK | MB_ICONINFORMATION);
            return;
        }
        if (m_editor)
            m_editor->CreateObject(OBJECT_TYPE_URL, title, url);
    });

    AddCommandRange(ID_IMPORTANCE_ZERO, ID_IMPORTANCE_PLUS1000, [this](UINT id) {
        if (m_editor)
            m_editor->SetImportance(ImportanceOfCommand(id));
    });
    AddUpdateCommandUIRange(ID_IMPORTANCE_ZERO, ID_IMPORTANCE_PLUS1000, [this](CCmdUI* cmdUI) {
        cmdUI->Enable(m_editor && m_editor->CanSetImportance(ImportanceOfCommand(cmdUI->m_nID)));
    });
}

void CChildFrame::RegisterViewCommands()
{
    AddCommand(ID_VIEW_COLUMNS, [this] {
        if (!m_list)
            return;
        // Read back from the header: the user may have dragged columns.
        CColumnDlg dialog(
            m_list->GetColumnLayout().GetColumnIDs(), GetDefaultColumnIDs(), TRUE, this);
        dialog.AddHeaderListener(m_list);
        dialog.DoModal();
    });
    AddCommand(ID_VIEW_FIT_COLUMNS, [this] {
        if (m_editor)
            m_editor->AdjustColumns();
    });
    AddCommand(ID_VIEW_TOPMOST, [this] {
        if (CMainFrame* main = GetMainFrame())
            main->SetTopmost(!main->IsTopmost());
    });
    AddUpdateCommandUI(ID_VIEW_TOPMOST, [this](CCmdUI* cmdUI) {
        CMainFrame* main = GetMainFrame();
        cmdUI->Enable(main != nullptr);
        cmdUI->SetCheck(main && main->IsTopmost() ? 1 : 0);
    });
    AddCommand(ID_OPEN_OBJECT, [this] {
        if (m_list)
            m_list->OpenFocusedObject();
    });
    AddUpdateCommandUI(ID_OPEN_OBJECT, [this](CCmdUI* cmdUI) {
        CQbObject* focused = m_list ? m_list->GetFocused() : nullptr;
        cmdUI->Enable(focused && focused->GetChildren());
    });
    AddCommand(ID_GO_BACK, [this] {
        if (m_tree)
            m_tree->GoBack();
    });
    AddUpdateCommandUI(
        ID_GO_BACK, [this](CCmdUI* cmdUI) { cmdUI->Enable(m_tree && m_tree->CanGoBack()); });
    AddCommand(ID_GO_FORWARD, [this] {
        if (m_tree)
            m_tree->GoForward();
    });
    AddUpdateCommandUI(
        ID_GO_FORWARD, [this](CCmdUI* cmdUI) { cmdUI->Enable(m_tree && m_tree->CanGoForward()); });
    AddCommand(ID_GO_UP, [this] {
        CQbObject* focused = m_tree ? m_tree->GetFocused() : nullptr;
        if (focused && focused->GetParent())
            static_cast<CQbEditable*>(m_tree)->Select(focused->GetParent(), TRUE);
    });
    AddUpdateCommandUI(ID_GO_UP, [this](CCmdUI* cmdUI) {
        CQbObject* focused = m_tree ? m_tree->GetFocused() : nullptr;
        cmdUI->Enable(focused && focused->GetParent());
    });
    AddCommand(ID_ACTION, [this] {
        if (m_list && m_list->GetFocused())
            m_list->OpenFocusedObject();
    });
    AddUpdateCommandUI(ID_ACTION, [this](CCmdUI* cmdUI) {
        cmdUI->Enable(
            m_list && m_list->GetFocused() && GetActiveView() == m_list && m_list->hasFocus());
    });
    AddCommand(ID_NEXT_VIEW_PANE, [this] {
        if (GetActiveView() == m_tree)
            SetActiveView(m_list);
        else if (GetActiveView() == m_list)
            SetActiveView(m_tree);
    });
    AddCommand(ID_WINDOW_SPLIT_VIEW, [this] { SplitView(); });
}

void CChildFrame::RegisterRunCommands()
{
    // The link-check runs: (command, button, run kind, scope).
    struct Check
    {
        UINT id;
        UINT button;
        std::int32_t kind;
        int scope;
    };
    const Check checks[] = {
        {ID_CHECK_START, ID_BUTTON_CHECK, RUN_CHECK, 0},
        {ID_CHECK_FOLDER, ID_BUTTON_CHECK_FOLDER, RUN_CHECK, 1},
        {ID_CHECK_TREE, ID_BUTTON_CHECK_TREE, RUN_CHECK, 2},
        {ID_GET_TITLE, 0, RUN_FETCH_TITLE, 0},
        {ID_GET_COMMENT, 0, RUN_FETCH_COMMENT, 0},
        {ID_CHECK_HEADER, 0, RUN_VIEW_HEADERS, 0},
        {ID_CHECK_BODY, 0, RUN_VIEW_BODY, 0},
    };
    for (const Check& check : checks) {
        auto start = [this, kind = check.kind, scope = check.scope] {
            if (m_editor)
                m_editor->StartCheck(kind, scope, CQbObjectVector(), CQbCheckerListenerVector());
        };
        AddCommand(check.id, start);
        AddUpdateCommandUI(check.id, [this, kind = check.kind, scope = check.scope](CCmdUI* cmdUI) {
            cmdUI->Enable(m_editor && m_editor->CanStartCheck(kind, scope));
        });
        if (check.button == 0)
            continue;
        AddCommand(check.button, start);
        AddUpdateCommandUI(check.button, [this](CCmdUI* cmdUI) {
            cmdUI->Enable(m_editor && !m_editor->IsBusy() && m_editor->HasFocusedObject());
        });
    }
    AddCommand(ID_CHECK_STOP, [this] {
        CWaitCursor wait;
        if (m_editor)
            m_editor->Stop();
    });
    AddUpdateCommandUI(
        ID_CHECK_STOP, [this](CCmdUI* cmdUI) { cmdUI->Enable(m_editor && m_editor->CanStop()); });

    auto savePages = [this] {
        if (m_editor)
            m_editor->SavePages(0, CQbObjectVector(), CString(), nullptr);
    };
    AddCommand(ID_SAVE_PAGES, savePages);
    AddUpdateCommandUI(ID_SAVE_PAGES,
        [this](CCmdUI* cmdUI) { cmdUI->Enable(m_editor && m_editor->CanSavePages(0)); });
    AddCommand(ID_BUTTON_SAVE_PAGES, savePages);
    AddUpdateCommandUI(ID_BUTTON_SAVE_PAGES, [this](CCmdUI* cmdUI) {
        cmdUI->Enable(m_editor && !m_editor->IsBusy() && m_editor->HasFocusedObject());
    });
    AddCommand(ID_SAVE_PAGES_WITH_PARAMETERS, [this] { SavePagesWithParameters(); });
    AddUpdateCommandUI(ID_SAVE_PAGES_WITH_PARAMETERS,
        [this](CCmdUI* cmdUI) { cmdUI->Enable(m_editor && m_editor->CanSavePages(0)); });

    // Resetting the state: the selected nodes only.
    auto resetOptions = [] {
        ChangeStateOptions options;
        options.scope = 0;
        return options;
    };
    auto resetState = [this, resetOptions] {
        if (m_editor)
            m_editor->ChangeState(resetOptions());
    };
    AddCommand(ID_RESET_STATE, resetState);
    AddUpdateCommandUI(ID_RESET_STATE, [this, resetOptions](CCmdUI* cmdUI) {
        cmdUI->Enable(m_editor && m_editor->CanChangeState(resetOptions()));
    });
    AddCommand(ID_BUTTON_RESET_STATE, resetState);
    auto changeState = [this] {
        CChangeStateDlg dialog(this);
        if (dialog.DoModal() == IDOK && m_editor)
            m_editor->ChangeState(dialog.GetOptions());
    };
    AddCommand(ID_CHANGE_STATE, changeState);
    AddUpdateCommandUI(ID_CHANGE_STATE, [this](CCmdUI* cmdUI) {
        cmdUI->Enable(m_editor && m_editor->CanChangeState(ChangeStateOptions()));
    });
    AddCommand(ID_BUTTON_CHANGE_STATE, changeState);
    for (UINT button : {ID_BUTTON_RESET_STATE, ID_BUTTON_CHANGE_STATE}) {
        AddUpdateCommandUI(button, [this](CCmdUI* cmdUI) {
            cmdUI->Enable(m_editor && !m_editor->IsBusy() && m_editor->HasFocusedObject());
        });
    }
}

void CChildFrame::RegisterToolCommands()
{
    AddCommand(ID_RENUMBER_IDS, [this] { RenumberIDs(); });
    auto options = [this] {
        COptionDlg dialog(this);
        dialog.DoModal();
    };
    AddCommand(ID_TOOL_OPTION, options);
    AddCommand(ID_TRAY_OPTION, options);
    AddCommand(ID_TOOL_SERVER_MODULE, [this] {
        if (CMainFrame* main = GetMainFrame())
            main->StartRegistrar(GetRegProgramPath());
    });
    AddUpdateCommandUI(ID_TOOL_SERVER_MODULE, [this](CCmdUI* cmdUI) {
        CMainFrame* main = GetMainFrame();
        cmdUI->Enable(main && !main->IsRegistrarRunning() && FileExists(GetRegProgramPath()));
    });
    AddCommand(ID_EDIT_SEARCH, [this] {
        CMainFrame* main = GetMainFrame();
        if (main && m_editor)
            main->OpenSearch(m_editor.get());
    });
}

void CChildFrame::SavePagesWithParameters()
{
    CSaveParamDlg dialog(this);
    if (dialog.DoModal() != IDOK || !m_editor)
        return;
    m_editor->SavePages(0, CQbObjectVector(), CString(), dialog.CreateRunConfig());
}

void CChildFrame::SelectAllRows()
{
    if (!m_list)
        return;
    CListCtrl& list = m_list->GetListCtrl();
    std::vector<int> rows(static_cast<std::size_t>(list.GetItemCount()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<int>(i);
    if (rows.empty())
        return;
    const CQbListView::CSelectionBatch batch(*m_list);
    // The rows already selected stay as they are: taking thousands out of
    // the selection only to give them back told the view of each one twice
    // and painted them all again. The view's one notice names the last row,
    // as when every row came anew.
    SelectListRows(list, rows);
    m_list->NoteSelected(rows.back());
}

void CChildFrame::InvertSelection()
{
    if (!m_list)
        return;
    CListCtrl& list = m_list->GetListCtrl();
    const int count = list.GetItemCount();
    if (count == 0)
        return;
    const CQbListView::CSelectionBatch batch(*m_list);
    const std::vector<int> selected = TakeListSelection(list);
    std::vector<int> others;
    for (int row = 0, next = 0; row < count; ++row) {
        if (next < static_cast<int>(selected.size())
            && selected[static_cast<std::size_t>(next)] == row)
            ++next;
        else
            others.push_back(row);
    }
    if (!others.empty())
        SelectListRows(list, others);
}

void CChildFrame::RenumberIDs()
{
    CQuibelDoc* document = GetDocument();
    if (!document || !document->GetRoot())
        return;
    CString free;
    document->GetIdPool()->ToString(free);
    CString question;
    question.Format("現在の空きID: [%s]\nリナンバーしますか？", free.GetString());
    if (AfxMessageBox(question, MB_YESNO) != IDYES)
        return;
    ::RenumberIDs(document->GetRoot());
    document->GetIdPool()->Rebuild(document->GetRoot());
    document->NotifyRefresh(m_tree ? m_tree->GetFocused() : document->GetRoot());
}

void CChildFrame::SplitView()
{
    CMainFrame* main = GetMainFrame();
    if (!main)
        return;
    main->SendMessage(WM_COMMAND, ID_WINDOW_TILE_HORZ, 0);
    StoreLayout();
    main->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
    main->SendMessage(WM_COMMAND, ID_WINDOW_TILE_HORZ, 0);
}
