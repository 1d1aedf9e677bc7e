/*
 * Answers the editor's questions about the active MDI child by narrowing it step by step: the main
 * frame's active child, kept only when it implements CDocumentWindowFace, then its frame, editor,
 * document and root. Each step gives null when the step before it did, so callers never receive a
 * window of another kind.
 */
#include "shell/QbAppServices.h"

#include "model/QbDoc.h"
#include "platform/afx/App.h"
#include "platform/afx/Document.h"
#include "platform/afx/MDIFrameWnd.h"
#include "platform/window/WinMessages.h"

CMDIChildWnd* CQbAppServices::GetActiveChild() const
{
    CMDIChildWnd* child = mainWindow ? mainWindow->MDIGetActive() : nullptr;
    return dynamic_cast<CDocumentWindowFace*>(child) ? child : nullptr;
}

CChildFrame* CQbAppServices::GetActiveFrame()
{
    auto* face = dynamic_cast<CDocumentWindowFace*>(GetActiveChild());
    return face ? face->GetChildFrame() : nullptr;
}

CQbEditor* CQbAppServices::GetActiveEditor()
{
    auto* face = dynamic_cast<CDocumentWindowFace*>(GetActiveChild());
    return face ? face->GetEditor() : nullptr;
}

CQbDoc* CQbAppServices::GetActiveDocument()
{
    CMDIChildWnd* child = GetActiveChild();
    // The child's active document counts only when it is a CQbDoc.
    return child ? dynamic_cast<CQbDoc*>(child->GetActiveDocument()) : nullptr;
}

CQbObject* CQbAppServices::GetActiveRoot()
{
    CQbDoc* document = GetActiveDocument();
    return document ? document->GetRoot() : nullptr;
}

void CQbAppServices::RestoreFrame()
{
    CMDIChildWnd* child = GetActiveChild();
    CMDIClient* client = mainWindow ? mainWindow->GetMDIClient() : nullptr;
    // A maximised window stays so: the document windows share that state,
    // and the new window an import opens takes it as well.
    if (child && client && child->GetSubWindow() && child->GetSubWindow()->isMinimized())
        client->SendMessage(WM_MDIRESTORE, reinterpret_cast<WPARAM>(child->GetSafeHwnd()), 0);
}

void CQbAppServices::NewDocument()
{
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
}
