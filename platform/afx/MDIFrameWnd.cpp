/*
 * Hosts document windows in a QMdiArea client of the main frame, each document window being a
 * frame widget inside a QMdiSubWindow. The client turns MDI messages into calls on the frame. The
 * frame registers its Window and bar commands when it is constructed, and it remembers the last
 * active sub-window so that activation survives focus leaving the area. On each change of
 * activation it notifies the views, swaps the menu and refreshes the titles. Document windows
 * intercept their sub-window's close and state events so that closing goes through WM_CLOSE, and
 * when destroyed they take their sub-window out of the area and schedule its deletion.
 */
#include "platform/afx/MDIFrameWnd.h"

#include "platform/afx/App.h"
#include "platform/afx/ControlBars.h"
#include "platform/afx/DocTemplate.h"
#include "platform/afx/Document.h"
#include "platform/afx/Menu.h"
#include "platform/afx/SplitterWnd.h"
#include "platform/afx/View.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/process/StringResources.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include <algorithm>
#include <vector>

namespace {

// Null for a null sub-window or for one whose widget is not a document window.
CMDIChildWnd* ChildOf(QMdiSubWindow* window)
{
    return window ? dynamic_cast<CMDIChildWnd*>(window->widget()) : nullptr;
}

CMDIFrameWnd* FrameOfClient(const QWidget* client)
{
    // The frame is the client's top-level window; null while that window is not an MDI frame.
    return client ? dynamic_cast<CMDIFrameWnd*>(client->window()) : nullptr;
}

CMDIChildWnd* ChildOfHandle(WPARAM handle)
{
    // wParam carries a window handle; a handle of no document window gives null, which the frame's
    // MDI calls below ignore.
    return dynamic_cast<CMDIChildWnd*>(CWnd::FromHandle(reinterpret_cast<HWND>(handle)));
}

// The restored size of a document window that never had one: most of the
// MDI area, as the system gives a new document window, and never less than
// its panes can show. A hidden area has no size yet: the main window's
// stands in for it.
QSize DefaultRestoredSize(const QMdiArea* area, const QMdiSubWindow* window)
{
    // Example: an 800 by 600 viewport gives 600 by 450, then each dimension is raised on its own
    // to the minimum size hint.
    const QWidget* reference = area->isVisible() ? area->viewport() : area->window();
    return (reference->size() * 3 / 4).expandedTo(window->minimumSizeHint());
}

} // namespace

CMDIClient::CMDIClient()
{
    setViewMode(QMdiArea::SubWindowView);
    setActivationOrder(QMdiArea::ActivationHistoryOrder);
}

LRESULT CMDIClient::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Until the client sits in an MDI frame, every message gets the default handling.
    CMDIFrameWnd* frame = FrameOfClient(this);
    if (!frame)
        return CWnd::WindowProc(message, wParam, lParam);
    switch (message) {
    case WM_MDIACTIVATE:
        frame->MDIActivate(ChildOfHandle(wParam));
        return 0;
    case WM_MDIRESTORE:
        frame->MDIRestore(ChildOfHandle(wParam));
        return 0;
    case WM_MDIMAXIMIZE:
        frame->MDIMaximize(ChildOfHandle(wParam));
        return 0;
    case WM_MDIGETACTIVE: {
        BOOL maximized = FALSE;
        CMDIChildWnd* child = frame->MDIGetActive(&maximized);
        // A nonzero lParam points to a BOOL that receives whether the active window is maximised.
        if (lParam)
            *reinterpret_cast<BOOL*>(lParam) = maximized;
        return child ? reinterpret_cast<LRESULT>(child->GetSafeHwnd()) : 0;
    }
    case WM_MDITILE:
        frame->MDITile(static_cast<int>(wParam));
        return TRUE;
    case WM_MDICASCADE:
        frame->MDICascade();
        return TRUE;
    case WM_MDIICONARRANGE:
        frame->MDIIconArrange();
        return 0;
    case WM_MDINEXT:
        // A nonzero lParam asks for the previous window, zero for the next.
        if (lParam)
            frame->MDIPrev();
        else
            frame->MDINext();
        return 0;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

CMDIFrameWnd::CMDIFrameWnd()
{
    // These handlers belong to the main frame, which answers them last on the route, after the
    // active document window.
    AddCommand(ID_WINDOW_NEW, [this] { OnWindowNew(); });
    AddCommand(ID_WINDOW_ARRANGE, [this] { MDIIconArrange(); });
    AddCommand(ID_WINDOW_CASCADE, [this] { MDICascade(); });
    // The identifier's offset from ID_WINDOW_TILE_HORZ is passed on: 0 for the first command of
    // the range, 1 for the next.
    AddCommandRange(ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT,
        [this](UINT id) { MDITile(static_cast<int>(id - ID_WINDOW_TILE_HORZ)); });
    // Every identifier from ID_WINDOW_NEW through ID_WINDOW_TILE_VERT is enabled only while a
    // document window is active.
    AddUpdateCommandUIRange(ID_WINDOW_NEW, ID_WINDOW_TILE_VERT,
        [this](CCmdUI* cmdUI) { cmdUI->Enable(MDIGetActive() != nullptr); });
    // The window list's items: AFX_IDM_FIRST_MDICHILD + i activates the i-th shown document window
    // in creation order, the same order OnInitMenuPopup numbers them in; an index past the current
    // list does nothing.
    AddCommandRange(AFX_IDM_FIRST_MDICHILD, AFX_IDM_FIRST_MDICHILD + 0xFF, [this](UINT id) {
        std::vector<CMDIChildWnd*> children = GetMDIChildren();
        std::size_t index = id - AFX_IDM_FIRST_MDICHILD;
        if (index < children.size())
            MDIActivate(children[index]);
    });
    // The commands that show the bars carry the bars' own identifiers.
    AddCommandRange(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, [this](UINT id) {
        if (CControlBar* bar = GetControlBar(id))
            ShowControlBar(bar, !bar->IsWindowVisible(), FALSE);
    });
    AddUpdateCommandUIRange(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, [this](CCmdUI* cmdUI) {
        // The bar is looked up by the command's own identifier, so a command with no bar of that
        // identifier is disabled and unchecked.
        CControlBar* bar = GetControlBar(cmdUI->m_nID);
        cmdUI->Enable(bar != nullptr);
        cmdUI->SetCheck(bar && bar->IsWindowVisible());
    });
}

CMDIFrameWnd::~CMDIFrameWnd()
{
    // The document windows are destroyed before the main frame's own views leave their documents.
    for (CMDIChildWnd* child : GetMDIChildren())
        child->DestroyFrame();
    DetachViews();
}

BOOL CMDIFrameWnd::LoadFrame(UINT id, DWORD style, CWnd* parent, CCreateContext* context)
{
    if (!CFrameWnd::LoadFrame(id, style, parent, context))
        return FALSE;
    // Once the frame exists, the menu bar gets the default menu or the active document window's
    // shared menu.
    OnUpdateFrameMenu(nullptr);
    return TRUE;
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
{
    m_client = new CMDIClient;
    setCentralWidget(m_client);
    // A failed handle makes OnCreateClient, and so the frame's LoadFrame, fail.
    if (!m_client->CreateWindowHandle("MDIClient"))
        return FALSE;
    // Document windows use this handle as their parent in their creation data.
    m_hWndMDIClient = m_client->GetSafeHwnd();
    // Every change of the active sub-window drives the view notifications, the menu and the title.
    QObject::connect(m_client, &QMdiArea::subWindowActivated, this,
        [this](QMdiSubWindow* window) { OnSubWindowActivated(window); });
    return TRUE;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const
{
    QMdiSubWindow* window = m_client ? m_client->activeSubWindow() : nullptr;
    // Focus outside the MDI area (a toolbar) keeps the document window active.
    if (!window && LastActiveShown())
        window = m_lastActive;
    CMDIChildWnd* child = ChildOf(window);
    if (maximized)
        *maximized = child && window->isMaximized() ? TRUE : FALSE;
    return child;
}

void CMDIFrameWnd::MDIActivate(CWnd* child)
{
    auto* mdiChild = dynamic_cast<CMDIChildWnd*>(child);
    // Does nothing for a window that is no document window or has no sub-window yet.
    if (mdiChild && mdiChild->GetSubWindow() && m_client)
        m_client->setActiveSubWindow(mdiChild->GetSubWindow());
}

void CMDIFrameWnd::MDIMaximize(CWnd* child)
{
    if (auto* mdiChild = dynamic_cast<CMDIChildWnd*>(child))
        mdiChild->MDIMaximize();
}

void CMDIFrameWnd::MDIRestore(CWnd* child)
{
    if (auto* mdiChild = dynamic_cast<CMDIChildWnd*>(child))
        mdiChild->MDIRestore();
}

void CMDIFrameWnd::MDINext()
{
    if (m_client)
        m_client->activateNextSubWindow();
}

void CMDIFrameWnd::MDIPrev()
{
    if (m_client)
        m_client->activatePreviousSubWindow();
}

void CMDIFrameWnd::MDITile(int)
{
    if (m_client)
        m_client->tileSubWindows();
}

void CMDIFrameWnd::MDICascade()
{
    if (!m_client)
        return;
    // As the system cascades: the windows that show, maximised ones
    // restored, from the back to the front, each a title bar lower and
    // further right than the one before, and all of one size that leaves
    // room for the steps. Qt's own cascade would give each window the size
    // its contents suggest: one whose browser pane had shown a page came
    // out far wider than the others.
    std::vector<QMdiSubWindow*> windows;
    // StackingOrder runs from back to front, so the frontmost window gets the last step.
    for (QMdiSubWindow* window : m_client->subWindowList(QMdiArea::StackingOrder)) {
        if (!window->isVisible() || window->isMinimized())
            continue;
        if (window->isMaximized())
            window->showNormal();
        windows.push_back(window);
    }
    if (windows.empty())
        return;
    // One step is the height of a window's title bar with its frame.
    QMdiSubWindow* first = windows.front();
    QStyleOptionTitleBar title;
    title.initFrom(first);
    // The step is kept at least 1 so that the division below never divides by zero.
    const int step = std::max(first->style()->pixelMetric(QStyle::PM_TitleBarHeight, &title, first)
            + first->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, first),
        1);
    const QRect area = m_client->viewport()->rect();
    // Example: a 900 by 600 viewport with a step of 30 gives 600 / 90 = 6 steps, a size of 720 by
    // 420, and offsets 0, 30, ... 180; the eighth window starts again at 0.
    const int steps = area.height() / (3 * step);
    const QSize size(
        std::max(area.width() - steps * step, 1), std::max(area.height() - steps * step, 1));
    int position = 0;
    for (QMdiSubWindow* window : windows) {
        const int offset = step * (position++ % (steps + 1));
        window->setGeometry(QRect(QPoint(offset, offset), size));
    }
}

void CMDIFrameWnd::MDIIconArrange()
{
    if (!m_client)
        return;
    // Minimised windows line up along the bottom edge, left to right.
    int x = 0;
    const int bottom = m_client->viewport()->height();
    // Only minimised windows that show are placed, each with its bottom on the viewport's bottom
    // and right of the one before; the row does not wrap.
    for (QMdiSubWindow* window : m_client->subWindowList(QMdiArea::CreationOrder)) {
        if (!window->isMinimized() || !window->isVisible())
            continue;
        window->move(x, bottom - window->height());
        x += window->width();
    }
}

bool CMDIFrameWnd::HasMaximizedChild() const
{
    if (!m_client)
        return false;
    for (QMdiSubWindow* window : m_client->subWindowList()) {
        // A hidden sub-window counts as no maximised document window, even when it is maximised.
        if (window->isVisible() && window->isMaximized() && ChildOf(window))
            return true;
    }
    return false;
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::GetMDIChildren() const
{
    std::vector<CMDIChildWnd*> children;
    if (!m_client)
        return children;
    // Creation order with hidden windows left out; the window list menu and its commands both rely
    // on this order.
    for (QMdiSubWindow* window : m_client->subWindowList(QMdiArea::CreationOrder)) {
        CMDIChildWnd* child = ChildOf(window);
        if (child && window->isVisible())
            children.push_back(child);
    }
    return children;
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? static_cast<CFrameWnd*>(child) : this;
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    // Without FWS_ADDTOTITLE the main frame's title is left as it is.
    if ((m_dwStyle & FWS_ADDTOTITLE) == 0)
        return;
    BOOL maximized = FALSE;
    CMDIChildWnd* child = MDIGetActive(&maximized);
    CDocument* document = child ? child->GetActiveDocument() : nullptr;
    if (child && maximized) {
        // The system shows a maximised document window's caption in
        // brackets after the program's.
        CString caption;
        child->GetWindowText(caption);
        // Example: title "App" and a maximised window captioned "Report:2" give "App -
        // [Report:2]".
        SetWindowText(m_strTitle + " - [" + caption + "]");
    } else if (addToTitle && document) {
        UpdateFrameTitleForDocument(document->GetTitle());
    } else {
        UpdateFrameTitleForDocument(nullptr);
    }
}

void CMDIFrameWnd::OnUpdateFrameMenu(HMENU alternateMenu)
{
    CMDIChildWnd* child = MDIGetActive();
    HMENU menu = alternateMenu;
    if (!menu)
        menu = child && child->m_hMenuShared ? child->m_hMenuShared : m_hMenuDefault;
    // The bar is rebuilt only when the menu changes.
    if (menu != m_hMenu)
        SetMenu(menu);
}

void CMDIFrameWnd::SetMenu(HMENU menu)
{
    CFrameWnd::SetMenu(menu);
    QMenuBar* bar = menuBar();
    // The bar gets the source menu's own actions, so their enabled and checked states show on the
    // bar as well.
    bar->clear();
    if (QMenu* source = MenuFromHandle(menu)) {
        for (QAction* action : source->actions())
            bar->addAction(action);
    }
}

CMenu* CMDIFrameWnd::GetWindowMenuPopup(HMENU menuBar) const
{
    CMenu* bar = CMenu::FromHandle(menuBar);
    if (!bar)
        return nullptr;
    // Searches from the last popup; the Window menu is the one whose first item's identifier lies
    // between ID_WINDOW_NEW and ID_WINDOW_SPLIT.
    for (int i = bar->GetMenuItemCount() - 1; i >= 0; --i) {
        CMenu* popup = bar->GetSubMenu(i);
        if (!popup)
            continue;
        UINT first = popup->GetMenuItemID(0);
        if (first >= ID_WINDOW_NEW && first <= ID_WINDOW_SPLIT)
            return popup;
    }
    return nullptr;
}

void CMDIFrameWnd::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu)
{
    CMenu* windowMenu = GetWindowMenuPopup(m_hMenu);
    if (popup && windowMenu && popup->m_hMenu == windowMenu->m_hMenu) {
        // The window list: a separator and "&1 Title" for each window.
        QMenu* menu = popup->GetQMenu();
        // Deletes the items of an earlier opening, the window entries by their identifier and the
        // separator by its property, so that the list is built anew each time.
        for (QAction* action : menu->actions()) {
            if (GetActionCommandId(action) >= AFX_IDM_FIRST_MDICHILD
                || action->property("quibelWindowList").toBool())
                delete action;
        }
        std::vector<CMDIChildWnd*> children = GetMDIChildren();
        CMDIChildWnd* active = MDIGetActive();
        // At most AFX_MDI_WINDOW_LIST_MAX windows are listed; no separator is added when there is
        // no window.
        for (std::size_t i = 0; i < children.size() && i < AFX_MDI_WINDOW_LIST_MAX; ++i) {
            if (i == 0) {
                popup->AppendMenu(MF_SEPARATOR);
                // Marks the separator just appended, so that the next opening removes it.
                menu->actions().last()->setProperty("quibelWindowList", true);
            }
            CString caption;
            children[i]->GetWindowText(caption);
            // A caption's "&" is doubled so that it shows as itself instead of marking an access
            // key.
            caption.Replace("&", "&&");
            CString text;
            // Example: the third window captioned "A&B" becomes "&3 A&&B" with the identifier
            // AFX_IDM_FIRST_MDICHILD + 2.
            text.Format("&%d %s", static_cast<int>(i + 1), caption.GetString());
            popup->AppendMenu(MF_STRING | (children[i] == active ? MF_CHECKED : 0),
                AFX_IDM_FIRST_MDICHILD + i, text);
        }
    }
    // Runs after the list is rebuilt, so that the new items get their states as well.
    CFrameWnd::OnInitMenuPopup(popup, index, sysMenu);
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    CMDIChildWnd* child = MDIGetActive();
    // The pane that holds the focus when it is on no part of the route
    // below (a control bar, a frame inside a document window's pane).
    QWidget* focus = QApplication::focusWidget();
    // Only focus inside this frame counts.
    if (focus && isAncestorOf(focus)) {
        CWnd* pane = CWnd::FromWidget(focus);
        // A view with the focus stands for its frame.
        if (auto* view = dynamic_cast<CView*>(pane))
            pane = view->GetParentFrame();
        // Parts on the route below, the MDI area and splitters are left out; any other pane, such
        // as a control bar, gets the command first.
        bool onRoute = !pane || pane == this || pane == child || dynamic_cast<CMDIClient*>(pane)
            || dynamic_cast<CSplitterWnd*>(pane) || dynamic_cast<CMDIChildWnd*>(pane);
        if (!onRoute && pane->OnCmdMsg(id, code, extra, handlerInfo))
            return TRUE;
    }
    // Next comes the active document window, and the main frame's own handlers last.
    if (child && child->OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

void CMDIFrameWnd::OnWindowNew()
{
    CMDIChildWnd* active = MDIGetActive();
    CDocument* document = active ? active->GetActiveDocument() : nullptr;
    // A new window needs a template reached through the active window's document; without one the
    // command fails with a message.
    CDocTemplate* docTemplate = document ? document->GetDocTemplate() : nullptr;
    if (!docTemplate) {
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE);
        return;
    }
    // The active window is passed as the frame whose settings the new frame copies.
    CFrameWnd* frame = docTemplate->CreateNewFrame(document, active);
    if (!frame) {
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE);
        return;
    }
    docTemplate->InitialUpdateFrame(frame, document);
}

void CMDIFrameWnd::closeEvent(QCloseEvent* event)
{
    // The program decides through WM_CLOSE (the save questions).
    event->ignore();
    // After the frame is destroyed, or before it has a handle, the close is simply ignored.
    if (!m_destroyed && m_hWnd)
        SendMessage(WM_CLOSE);
}

void CMDIFrameWnd::OnFrameDestroyed()
{
    for (CMDIChildWnd* child : GetMDIChildren())
        child->DestroyFrame();
    CFrameWnd::OnFrameDestroyed();
}

bool CMDIFrameWnd::LastActiveShown() const
{
    // The remembered sub-window counts only while the area still lists it and it shows.
    return m_lastActive && m_client && m_client->subWindowList().contains(m_lastActive)
        && m_lastActive->isVisible();
}

void CMDIFrameWnd::OnSubWindowActivated(QMdiSubWindow* window)
{
    // The previous document window is read before m_lastActive changes.
    CMDIChildWnd* before = ChildOf(m_lastActive);
    if (!window) {
        // The whole window lost the activation: the document window stays
        // the active one unless it went.
        if (LastActiveShown())
            return;
        m_lastActive = nullptr;
    } else {
        m_lastActive = window;
    }
    CMDIChildWnd* now = ChildOf(m_lastActive);
    if (before != now) {
        // A window being destroyed is not told it lost the activation; each window's own active
        // view is passed as both views.
        if (before && !before->IsFrameDestroyed() && before->GetActiveView())
            before->GetActiveView()->OnActivateView(
                FALSE, before->GetActiveView(), before->GetActiveView());
        if (now && now->GetActiveView())
            now->GetActiveView()->OnActivateView(TRUE, now->GetActiveView(), now->GetActiveView());
    }
    // The menu and the title follow the active window, and an idle update refreshes the command
    // states.
    OnUpdateFrameMenu(nullptr);
    OnUpdateFrameTitle(TRUE);
    AfxRequestIdleUpdate();
}

CMDIChildWnd::CMDIChildWnd() = default;

CMDIChildWnd::~CMDIChildWnd()
{
    DetachViews();
}

BOOL CMDIChildWnd::LoadFrame(UINT id, DWORD style, CWnd* parent, CCreateContext* context)
{
    m_nIDResource = id;
    m_dwStyle = style;
    // The parent defaults to the main window, which must be an MDI frame with a client.
    auto* frame = dynamic_cast<CMDIFrameWnd*>(parent ? parent : AfxGetMainWnd());
    if (!frame || !frame->GetMDIClient())
        return FALSE;
    m_pMDIFrame = frame;
    CREATESTRUCT createStruct;
    createStruct.style = style;
    createStruct.lpCreateParams = context;
    createStruct.hwndParent = frame->m_hWndMDIClient;
    if (!PreCreateWindow(createStruct))
        return FALSE;
    // The frame widget goes into its sub-window before its handle is created.
    m_subWindow = frame->GetMDIClient()->addSubWindow(this);
    // Closing must not delete the sub-window: its close goes to WM_CLOSE through the event filter,
    // and OnFrameDestroyed deletes it.
    m_subWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    m_subWindow->installEventFilter(this);
    if (context && context->m_pNewDocTemplate)
        m_hMenuShared = context->m_pNewDocTemplate->m_hMenuShared;
    if (!CreateWindowHandle("AfxMDIChild") || OnCreate(&createStruct) == -1) {
        if (m_hWnd)
            DestroyWindow();
        // The caller deletes this object; the sub-window must not.
        QMdiSubWindow* window = m_subWindow;
        window->removeEventFilter(this);
        // Taking the widget out of the sub-window first keeps deleting the sub-window from
        // deleting this frame.
        setParent(nullptr);
        frame->GetMDIClient()->removeSubWindow(window);
        delete window;
        return FALSE;
    }
    return TRUE;
}

void CMDIChildWnd::ActivateFrame(int showCommand)
{
    // With -1 the window opens maximised when the active one is maximised, this one already is, or
    // any shown document window is; it opens normal when not yet shown; otherwise it stays as it
    // is.
    if (showCommand == -1) {
        BOOL maximized = FALSE;
        CMDIChildWnd* active = m_pMDIFrame ? m_pMDIFrame->MDIGetActive(&maximized) : nullptr;
        if ((active && maximized) || (m_subWindow && m_subWindow->isMaximized())
            || (m_pMDIFrame && m_pMDIFrame->HasMaximizedChild()))
            showCommand = SW_SHOWMAXIMIZED;
        else if (!m_subWindow || !m_subWindow->isVisible())
            showCommand = SW_SHOWNORMAL;
    }
    // The size it comes back to when restored, taken before it is first
    // shown (maximised or not).
    if (m_subWindow && !m_subWindow->isVisible() && !m_subWindow->isMaximized()
        && !m_restoredSizeSet && m_pMDIFrame && m_pMDIFrame->GetMDIClient()) {
        m_restoredSizeSet = true;
        m_subWindow->resize(DefaultRestoredSize(m_pMDIFrame->GetMDIClient(), m_subWindow));
    }
    if (showCommand != -1)
        ShowWindow(showCommand);
    // After it shows, the window is activated in the area and the main frame is activated as well.
    MDIActivate();
    if (m_pMDIFrame)
        m_pMDIFrame->ActivateFrame(-1);
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    if (m_dwStyle & FWS_ADDTOTITLE) {
        CDocument* document = GetActiveDocument();
        // Example: the document "Report" in window number 2 gives the caption "Report:2".
        if (addToTitle && document)
            SetWindowText(NumberedDocumentName(document->GetTitle()));
    }
    // The main frame's title follows even when this window has no FWS_ADDTOTITLE.
    if (m_pMDIFrame)
        m_pMDIFrame->OnUpdateFrameTitle(addToTitle);
}

void CMDIChildWnd::MDIActivate()
{
    if (m_pMDIFrame)
        m_pMDIFrame->MDIActivate(this);
}

void CMDIChildWnd::MDIMaximize()
{
    if (m_subWindow)
        m_subWindow->showMaximized();
    if (m_pMDIFrame)
        m_pMDIFrame->OnUpdateFrameTitle(TRUE);
}

void CMDIChildWnd::MDIRestore()
{
    if (m_subWindow)
        m_subWindow->showNormal();
    if (m_pMDIFrame)
        m_pMDIFrame->OnUpdateFrameTitle(TRUE);
}

BOOL CMDIChildWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // The window's own handlers come first, then its active view's.
    if (CWnd::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    return m_pViewActive && m_pViewActive->OnCmdMsg(id, code, extra, handlerInfo);
}

LRESULT CMDIChildWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_SYSCOMMAND)
        return CFrameWnd::WindowProc(message, wParam, lParam);
    // The low four bits are the system's own.
    switch (static_cast<UINT>(wParam) & 0xFFF0) {
    case SC_RESTORE:
        MDIRestore();
        break;
    case SC_MINIMIZE:
        if (m_subWindow)
            m_subWindow->showMinimized();
        break;
    case SC_MAXIMIZE:
        MDIMaximize();
        break;
    case SC_CLOSE:
        SendMessage(WM_CLOSE);
        break;
    case SC_NEXTWINDOW:
        if (m_pMDIFrame)
            m_pMDIFrame->MDINext();
        break;
    default:
        break;
    }
    // Every system command returns 0, including those not handled.
    return 0;
}

bool CMDIChildWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_subWindow) {
        // Once the frame is destroyed, the close goes on to the sub-window.
        if (event->type() == QEvent::Close && !m_destroyed) {
            // The sub-window's close button asks the program, which may
            // keep the window (the save question).
            event->ignore();
            if (m_hWnd)
                SendMessage(WM_CLOSE);
            return true;
        }
        if (event->type() == QEvent::WindowStateChange && m_pMDIFrame) {
            // The main frame's title shows the bracketed caption only while a window is maximised.
            m_pMDIFrame->OnUpdateFrameTitle(TRUE);
            // Once the sub-window has taken its restored size (after this
            // filter), it is made as large as its panes need.
            QMetaObject::invokeMethod(
                this, [this] { KeepRestoredSizeUsable(); }, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CMDIChildWnd::KeepRestoredSizeUsable()
{
    QMdiSubWindow* window = m_subWindow;
    if (!window || window->isMaximized() || window->isMinimized() || !window->isVisible())
        return;
    // Each dimension is only ever raised, never shrunk.
    const QSize needed = window->size().expandedTo(window->minimumSizeHint());
    if (needed != window->size())
        window->resize(needed);
}

void CMDIChildWnd::OnFrameDestroyed()
{
    QMdiSubWindow* window = m_subWindow;
    if (!window) {
        CFrameWnd::OnFrameDestroyed();
        return;
    }
    // Without the filter, the sub-window's own close and state events no longer reach this frame.
    window->removeEventFilter(this);
    if (m_pMDIFrame && m_pMDIFrame->GetMDIClient()) {
        // The state is read before the sub-window leaves the area.
        const bool maximized = window->isMaximized();
        m_pMDIFrame->GetMDIClient()->removeSubWindow(window);
        // The document windows share the maximised state, as the system's
        // do: the window that comes to the front keeps it.
        if (maximized) {
            // The window that becomes active takes over the maximised state.
            if (CMDIChildWnd* next = m_pMDIFrame->MDIGetActive())
                next->MDIMaximize();
        }
        m_pMDIFrame->OnUpdateFrameMenu(nullptr);
        m_pMDIFrame->OnUpdateFrameTitle(TRUE);
    }
    // The sub-window takes this frame with it.
    window->deleteLater();
}
