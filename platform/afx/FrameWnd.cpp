/*
 * Implements the frame window of the class library on top of Qt widgets: creation from a resource
 * id, views, title, status messages, accelerators, control bars, command routing and closing.
 * LoadFrame creates the window, loads the menu and accelerators, and calls OnCreate, whose
 * OnCreateClient makes the view through the create context; InitialUpdateFrame then picks the
 * active view and sends every view its initial update. Commands go to the frame itself, then the
 * active view (which passes them on to its document and template), then, for a top-level frame,
 * the application. Closing runs from OnClose through the document's checks to DestroyFrame, which
 * detaches the views and schedules the widget for deletion.
 */
#include "platform/afx/FrameWnd.h"

#include "platform/afx/App.h"
#include "platform/afx/ControlBars.h"
#include "platform/afx/Document.h"
#include "platform/afx/Menu.h"
#include "platform/afx/View.h"
#include "platform/ipc/WindowEndpoints.h"
#include "platform/process/StringResources.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <algorithm>

namespace {

// The part of a resource string before its first line break.
CString FirstPart(const CString& text)
{
    // "Main\nmore" gives "Main"; text without a line break is returned whole.
    int end = text.Find('\n');
    return end < 0 ? text : text.Left(end);
}

} // namespace

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd()
{
    // The application's main-window pointer is cleared so that it never points at a deleted frame.
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
    // Bars that outlive the frame lose their back pointer.
    for (CControlBar* bar : m_controlBars)
        bar->m_pFrame = nullptr;
    if (m_hAccelTable)
        DestroyAcceleratorTable(m_hAccelTable);
    if (m_hMenuDefault) {
        CMenu menu;
        menu.Attach(m_hMenuDefault);
    }
}

BOOL CFrameWnd::LoadFrame(UINT id, DWORD style, CWnd* parent, CCreateContext* context)
{
    m_nIDResource = id;
    m_dwStyle = style;
    CString title;
    // The caption is the first part of the frame's resource string; without that string m_strTitle
    // keeps its old value.
    if (LoadResourceString(nullptr, id, title))
        m_strTitle = FirstPart(title);
    CREATESTRUCT createStruct;
    createStruct.style = style;
    createStruct.lpCreateParams = context;
    createStruct.hwndParent = parent ? parent->GetSafeHwnd() : nullptr;
    createStruct.lpszName = m_strTitle;
    // PreCreateWindow may veto the creation before any window exists.
    if (!PreCreateWindow(createStruct) || !CreateWindowHandle("AfxFrameOrView"))
        return FALSE;
    CMenu menu;
    if (menu.LoadMenu(id))
        m_hMenuDefault = menu.Detach();
    // Accelerators need the window widget (LoadAccelTable returns FALSE without one), so they are
    // loaded only after the window handle exists.
    LoadAccelTable(id);
    // A failed client, such as a view that could not be created, destroys the new window and fails
    // the load.
    if (OnCreate(&createStruct) == -1) {
        DestroyWindow();
        return FALSE;
    }
    // The menu is set only after OnCreate has succeeded.
    SetMenu(m_hMenuDefault);
    OnUpdateFrameTitle(TRUE);
    // The status bar starts with the idle prompt once the window runs.
    PostMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
    // Other processes find a program's top-level windows.
    if (!parent)
        PublishWindow(m_hWnd);
    return TRUE;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT createStruct)
{
    auto* context = static_cast<CCreateContext*>(createStruct->lpCreateParams);
    // The create context comes from LoadFrame through lpCreateParams; -1 means the client could
    // not be made.
    return OnCreateClient(createStruct, context) ? 0 : -1;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context)
{
    // Without a view class the client succeeds with no view.
    if (context && context->m_pNewViewClass)
        return CreateView(context, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

CView* CFrameWnd::CreateView(CCreateContext* context, UINT id, QWidget* parent)
{
    if (!context || !context->m_pNewViewClass)
        return nullptr;
    CView* view = context->m_pNewViewClass();
    if (!view)
        return nullptr;
    // The view goes into the frame's client widget unless a parent is given; a view that cannot be
    // created is deleted.
    if (!view->Create(parent ? parent : GetClientWidget(), id, context)) {
        delete view;
        return nullptr;
    }
    return view;
}

void CFrameWnd::ActivateFrame(int showCommand)
{
    // -1 means choose: a hidden frame is shown normally, a minimized one restored, and a visible
    // one is left as it is and only raised.
    if (showCommand == -1) {
        if (!IsWindowVisible())
            showCommand = SW_SHOWNORMAL;
        else if (IsIconic())
            showCommand = SW_RESTORE;
    }
    if (showCommand != -1)
        ShowWindow(showCommand);
    if (QWidget* widget = GetWindowWidget()) {
        widget->window()->raise();
        widget->window()->activateWindow();
    }
}

std::vector<CView*> CFrameWnd::GetFrameViews() const
{
    std::vector<CView*> views;
    QWidget* client = GetWindowWidget();
    if (!client)
        return views;
    // findChildren searches every level, so views of frames nested inside this one are found too;
    // the parent-frame test keeps only this frame's views.
    const auto children = client->findChildren<QWidget*>();
    for (QWidget* child : children) {
        auto* view = dynamic_cast<CView*>(child);
        if (view && view->GetParentFrame() == this)
            views.push_back(view);
    }
    return views;
}

void CFrameWnd::InitialUpdateFrame(CDocument* document, BOOL makeVisible)
{
    std::vector<CView*> views = GetFrameViews();
    if (!m_pViewActive && !views.empty()) {
        // The first pane is the one with the first pane's identifier that
        // lies nearest to the frame (a nested splitter numbers its panes
        // from the same identifier).
        CView* first = views.front();
        int depth = -1;
        for (CView* view : views) {
            if (view->GetDlgCtrlID() != static_cast<int>(AFX_IDW_PANE_FIRST))
                continue;
            int level = 0;
            for (QWidget* up = view->parentWidget(); up && up != GetWindowWidget();
                 up = up->parentWidget())
                ++level;
            // With pane-first views at depths 2 (inside a splitter) and 1, the view at depth 1
            // wins; when no view has the identifier, the first view found is used.
            if (depth < 0 || level < depth) {
                depth = level;
                first = view;
            }
        }
        // No activation notice is sent here; a visible frame sends it below once it is shown.
        SetActiveView(first, FALSE);
    }
    for (CView* view : views)
        view->SendMessage(WM_INITIALUPDATE);
    if (makeVisible) {
        ActivateFrame(-1);
        // The active view is told it is active, naming itself as both the new and the old view.
        if (m_pViewActive)
            m_pViewActive->OnActivateView(TRUE, m_pViewActive, m_pViewActive);
    }
    if (document)
        document->UpdateFrameCounts();
    OnUpdateFrameTitle(TRUE);
}

CDocument* CFrameWnd::GetActiveDocument()
{
    return m_pViewActive ? m_pViewActive->GetDocument() : nullptr;
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify)
{
    CView* old = m_pViewActive;
    // Setting the view that is already active sends no notices.
    if (view == old)
        return;
    m_pViewActive = view;
    // The old view hears of the change before the new one.
    if (notify && old)
        old->OnActivateView(FALSE, view, old);
    if (notify && view)
        view->OnActivateView(TRUE, view, old);
    AfxRequestIdleUpdate();
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    // Frames created without FWS_ADDTOTITLE never change their caption.
    if ((m_dwStyle & FWS_ADDTOTITLE) == 0)
        return;
    CDocument* document = GetActiveDocument();
    if (addToTitle && document)
        UpdateFrameTitleForDocument(document->GetTitle());
    else
        UpdateFrameTitleForDocument(nullptr);
}

void CFrameWnd::UpdateFrameTitleForDocument(LPCSTR documentName)
{
    CString text;
    if (documentName) {
        CString document = NumberedDocumentName(documentName);
        // With the frame title "App" and the document "Doc" in the second frame, the caption is
        // "App - Doc:2", or "Doc:2 - App" with FWS_PREFIXTITLE.
        text = (m_dwStyle & FWS_PREFIXTITLE) ? document + " - " + m_strTitle
                                             : m_strTitle + " - " + document;
    } else {
        text = m_strTitle;
    }
    SetWindowText(text);
}

CString CFrameWnd::NumberedDocumentName(LPCSTR documentName) const
{
    CString document(documentName);
    if (m_nWindow > 0) {
        CString number;
        number.Format(":%d", m_nWindow);
        document += number;
    }
    return document;
}

void CFrameWnd::GetMessageString(UINT id, CString& message) const
{
    CString text;
    // A command without a resource string gives an empty message.
    message = LoadResourceString(nullptr, id, text) ? FirstPart(text) : CString();
}

void CFrameWnd::SetMessageText(LPCSTR text)
{
    // Only a status bar shows the text, in its first pane; any other bar, or none, shows nothing.
    if (auto* bar = dynamic_cast<CStatusBar*>(GetMessageBar()))
        bar->SetPaneText(0, text);
}

void CFrameWnd::SetMessageText(UINT id)
{
    CString text;
    GetMessageString(id, text);
    SetMessageText(text);
}

CWnd* CFrameWnd::GetMessageBar()
{
    // A frame without a status bar of its own uses the nearest frame above it that has one.
    if (CControlBar* bar = GetControlBar(AFX_IDW_STATUS_BAR))
        return bar;
    CFrameWnd* parent = GetParentFrame();
    return parent ? parent->GetMessageBar() : nullptr;
}

void CFrameWnd::SetMenu(HMENU menu)
{
    m_hMenu = menu;
    if (menu)
        SetMenuOwner(menu, m_hWnd);
}

BOOL CFrameWnd::LoadAccelTable(UINT id)
{
    std::vector<ACCEL> table;
    QWidget* widget = GetWindowWidget();
    if (!widget || !FindAcceleratorResource(AfxGetResourceHandle(), id, table))
        return FALSE;
    // A new table replaces the old, which is destroyed first.
    if (m_hAccelTable)
        DestroyAcceleratorTable(m_hAccelTable);
    m_hAccelTable = CreateAcceleratorTableA(table.data(), static_cast<int>(table.size()));
    InstallAccelerators(widget, table, [this](UINT command) {
        // Code 1: an accelerator, whose command is tested before it runs.
        SendMessage(WM_COMMAND, MAKELONG(static_cast<WORD>(command), 1), 0);
    });
    return TRUE;
}

void CFrameWnd::AddControlBar(CControlBar* bar)
{
    // A bar is listed only once.
    if (std::find(m_controlBars.begin(), m_controlBars.end(), bar) == m_controlBars.end())
        m_controlBars.push_back(bar);
}

void CFrameWnd::RemoveControlBar(CControlBar* bar)
{
    m_controlBars.erase(
        std::remove(m_controlBars.begin(), m_controlBars.end(), bar), m_controlBars.end());
}

CControlBar* CFrameWnd::GetControlBar(UINT id) const
{
    for (CControlBar* bar : m_controlBars) {
        if (bar->GetBarId() == id)
            return bar;
    }
    return nullptr;
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL)
{
    // A null bar changes nothing, but an idle update is still requested.
    if (bar)
        bar->ShowWindow(show ? SW_SHOW : SW_HIDE);
    AfxRequestIdleUpdate();
}

void CFrameWnd::RecalcLayout(BOOL)
{
    if (QWidget* widget = GetWindowWidget())
        widget->updateGeometry();
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    // The bars of this frame and of the frames inside it, each through its
    // own frame's route.
    QWidget* widget = GetWindowWidget();
    if (!widget)
        return;
    const auto children = widget->findChildren<QWidget*>();
    for (QWidget* child : children) {
        auto* bar = dynamic_cast<CControlBar*>(child);
        // Hidden bars are skipped, as are bars without an owner frame.
        if (bar && bar->GetOwnerFrame() && !child->isHidden())
            bar->OnUpdateCmdUI(bar->GetOwnerFrame(), TRUE);
    }
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // The order is the frame's own handlers, then the active view, then the application.
    if (CWnd::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    if (m_pViewActive && m_pViewActive->OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    // Only a top-level frame ends the route: the frames inside it are asked
    // by the frame above them, which goes on to the application itself.
    if (!GetParentFrame()) {
        CWinApp* app = AfxGetApp();
        if (app && app->OnCmdMsg(id, code, extra, handlerInfo))
            return TRUE;
    }
    return FALSE;
}

LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_INITMENUPOPUP:
        OnInitMenuPopup(
            CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_SETMESSAGESTRING:
        // A text in lParam wins; otherwise wParam is a string resource id.
        if (lParam)
            SetMessageText(reinterpret_cast<LPCSTR>(lParam));
        else
            SetMessageText(static_cast<UINT>(wParam));
        return 0;
    case WM_IDLEUPDATECMDUI:
        OnIdleUpdateCmdUI();
        return 0;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CFrameWnd::OnInitMenuPopup(CMenu* popup, UINT, BOOL sysMenu)
{
    QMenu* menu = popup ? popup->GetQMenu() : nullptr;
    if (!menu || sysMenu)
        return;
    CCmdUI state;
    state.m_pMenu = popup;
    // Handlers may change the menu (the recent-file list does): positions
    // are read anew and the handler says where to go on.
    for (int index = 0; index < static_cast<int>(menu->actions().size()); ++index) {
        QAction* action = menu->actions().at(index);
        UINT id = GetActionCommandId(action);
        // Separators, submenu entries and entries without a command have no state to update.
        if (action->isSeparator() || action->menu() || id == 0)
            continue;
        state.m_nID = id;
        state.m_nIndex = static_cast<UINT>(index);
        state.m_pAction = action;
        // The system's commands are never disabled for want of a handler.
        state.DoUpdate(this, m_bAutoMenuEnable && id < 0xF000);
        // The handler may have moved the index (after adding or removing entries); the loop
        // resumes from there, and the count is read again on each pass.
        index = static_cast<int>(state.m_nIndex);
    }
}

void CFrameWnd::OnClose()
{
    CDocument* document = GetActiveDocument();
    // The document may refuse, usually because the user cancelled the save question.
    if (document && !document->CanCloseFrame(this))
        return;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        // Without an active document the application asks about every document itself; a refusal
        // keeps the program running.
        if (!document && !app->SaveAllModified())
            return;
        app->CloseAllDocuments(FALSE);
        // Closing the documents may have taken the main window with it.
        if (!app->m_pMainWnd)
            return;
    }
    // The last frame of a document closes the document, which takes the
    // frame with it.
    if (document && document->m_bAutoDelete) {
        bool otherFrame = false;
        for (CView* view : document->GetViews()) {
            if (view->GetParentFrame() != this) {
                otherFrame = true;
                break;
            }
        }
        if (!otherFrame) {
            document->OnCloseDocument();
            return;
        }
        // Other frames still show the document, so only this frame goes, after the document has
        // had its PreCloseFrame call.
        document->PreCloseFrame(this);
    }
    DestroyFrame();
}

void CFrameWnd::DetachViews()
{
    for (CView* view : GetFrameViews()) {
        if (view->GetSafeHwnd())
            view->DestroyWindow();
        // Removing the last view of an auto-deleting document closes and deletes that document
        // here.
        if (CDocument* document = view->GetDocument())
            document->RemoveView(view);
    }
    m_pViewActive = nullptr;
}

BOOL CFrameWnd::DestroyFrame()
{
    // The flag makes a second call, such as one made while closing a document's frames, return
    // FALSE and do nothing.
    if (m_destroyed)
        return FALSE;
    m_destroyed = true;
    // The frame gets its last messages while its views still show their
    // documents, as the system destroys a parent before its children.
    if (m_hWnd)
        DestroyWindow();
    DetachViews();
    CWinApp* app = AfxGetApp();
    // Destroying the main window ends the application's run.
    if (app && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        app->EndRun();
    }
    if (QWidget* widget = GetWindowWidget())
        widget->hide();
    OnFrameDestroyed();
    return TRUE;
}

void CFrameWnd::OnFrameDestroyed()
{
    // deleteLater deletes the widget only once control returns to the Qt event loop, so callers
    // still on the stack can finish with the frame.
    if (QWidget* widget = GetWindowWidget())
        widget->deleteLater();
}
