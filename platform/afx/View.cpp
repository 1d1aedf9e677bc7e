/*
 * Gives each view its window, its place among a document's views and in the command route, and the
 * next and previous pane commands. Create adds the view to the context's document, and commands
 * the window does not handle go on to that document. WM_INITIALUPDATE reaches OnInitialUpdate,
 * which by default repaints through OnUpdate. The pane commands climb from the view to the
 * outermost splitter inside its frame and step through that splitter's visible views.
 */
#include "platform/afx/View.h"

#include "platform/afx/App.h"
#include "platform/afx/Document.h"
#include "platform/afx/FrameWnd.h"
#include "platform/afx/SplitterWnd.h"

#include <QApplication>

CView::CView()
{
    setFocusPolicy(Qt::StrongFocus);
    // One handler serves both ids, and the id gives the direction.
    AddCommandEx(ID_NEXT_PANE, ID_PREV_PANE, [this](UINT id) { return OnNextPaneCmd(id); });
    // The commands are enabled only for a view in a splitter below its frame.
    AddUpdateCommandUIRange(ID_NEXT_PANE, ID_PREV_PANE,
        [this](CCmdUI* cmdUI) { cmdUI->Enable(GetParentSplitter(this, FALSE) != nullptr); });
}

CView::~CView()
{
    // A view deleted while its frame lives must leave the command route.
    CFrameWnd* frame = GetParentFrame();
    if (frame && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr, FALSE);
    // The document drops the view from its list.
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

BOOL CView::Create(QWidget* parent, UINT id, CCreateContext* context)
{
    // A view is created once, so a second call fails.
    if (GetSafeHwnd() || !CreateWindowHandle("AfxFrameOrView"))
        return FALSE;
    setParent(parent);
    SetDlgCtrlID(static_cast<int>(id));
    // Without a context or its document, the view belongs to no document.
    if (context && context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(this);
    show();
    return TRUE;
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, void*)
{
    update();
}

void CView::OnActivateView(BOOL activate, CView* activateView, CView*)
{
    // Only a view that does not hold the focus already takes it, so focus
    // inside one of its controls stays where it is.
    if (activate && activateView == this) {
        QWidget* focus = QApplication::focusWidget();
        // isAncestorOf is false for a null focus widget, so when nothing holds the focus the view
        // takes it.
        if (focus != this && !isAncestorOf(focus))
            setFocus(Qt::OtherFocusReason);
    }
}

DROPEFFECT CView::OnDragEnter(COleDataObject*, DWORD, POINT)
{
    // By default, every drag and drop is refused.
    return DROPEFFECT_NONE;
}

DROPEFFECT CView::OnDragOver(COleDataObject*, DWORD, POINT)
{
    return DROPEFFECT_NONE;
}

void CView::OnDragLeave() { }

BOOL CView::OnDrop(COleDataObject*, DROPEFFECT, POINT)
{
    return FALSE;
}

BOOL CView::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // The window's handlers come first, then the document's; without a document the answer is
    // FALSE.
    if (CWnd::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(id, code, extra, handlerInfo);
}

LRESULT CView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITIALUPDATE) {
        // Handled here and not passed on.
        OnInitialUpdate();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

CSplitterWnd* CView::GetParentSplitter(const CWnd* window, BOOL)
{
    for (CWnd* parent = window ? window->GetParent() : nullptr; parent;
         parent = parent->GetParent()) {
        if (auto* splitter = dynamic_cast<CSplitterWnd*>(parent))
            return splitter;
        // The walk stops at the first frame, so a view in a frame inside a splitter pane finds no
        // splitter; the BOOL argument is not used.
        if (dynamic_cast<CFrameWnd*>(parent))
            break;
    }
    return nullptr;
}

BOOL CView::OnNextPaneCmd(UINT id)
{
    CSplitterWnd* splitter = GetParentSplitter(this, FALSE);
    if (!splitter)
        return FALSE;
    // The outermost splitter of the frame, so nested panes take their turn.
    while (auto* outer = GetParentSplitter(splitter, FALSE))
        splitter = outer;
    // ID_PREV_PANE steps back, and any other id steps forward.
    splitter->ActivateNext(id == ID_PREV_PANE);
    return TRUE;
}
