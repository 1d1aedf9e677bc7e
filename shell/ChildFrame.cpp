// The document window itself: it builds the tree, the list and the browser
// pane and wires them to each other and to the configuration, decides when
// the browser pane shows and which heights the layout keeps, follows the
// selection in the status bar, runs the auto-save timer, and routes plug-in
// commands and its messages. Which command does what, and the undo and redo
// items, are ChildFrameCommands.cpp's.
#include "shell/ChildFrame.h"

#include "checker/Downloader.h"
#include "checker/QbChecker.h"
#include "document/EditingFunctions.h"
#include "document/QbEditor.h"
#include "document/QuibelDoc.h"
#include "model/OpenDocuments.h"
#include "platform/afx/DocTemplate.h"
#include "platform/afx/Menu.h"
#include "resources/Resource.h"
#include "shell/AppServices.h"
#include "shell/MainFrame.h"
#include "shell/PluginManager.h"
#include "ui/QbListView.h"
#include "ui/QbTreeView.h"
#include "ui/browser/QbHtmlFrame.h"

namespace {

constexpr UINT_PTR kAutoSaveTimer = 1;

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
    // The heights the user sets here are the ones the program keeps, also
    // when another document window is active at the end.
    QObject::connect(&m_inner, &QSplitter::splitterMoved, this, [this] {
        if (CMainFrame* main = GetMainFrame())
            main->NotePaneHeights(m_inner.GetHeldSize(m_list), m_inner.GetHeldSize(m_html));
    });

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
