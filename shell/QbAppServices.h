// The main window's services (CQbApp) on the class library's MDI frame: the
// active document window and what it holds, and the two window commands.
// The main window creates the one object and deletes it when it goes.
#pragma once

#include "document/QbApp.h"
#include "document/QbEditor.h"

class CMDIChildWnd;

// What the services and the main window ask of a document window; the
// editor's document window implements it. Its editing controller (null
// while it has none) is the one its views find (CEditorFrame).
class CDocumentWindowFace : public CEditorFrame
{
public:
    // The window itself as the editor's document window.
    virtual CChildFrame* GetChildFrame() = 0;
    // Stores the window's layout in the configuration.
    virtual void StoreLayout() = 0;
};

class CQbAppServices : public CQbApp
{
public:
    // Null while the main window's active document window is none of the
    // editor's (or there is no main window).
    CChildFrame* GetActiveFrame() override;
    CQbEditor* GetActiveEditor() override;
    CQbDoc* GetActiveDocument() override;
    CQbObject* GetActiveRoot() override;
    void RestoreFrame() override;
    void NewDocument() override;

private:
    // The active document window when it is one of the editor's.
    CMDIChildWnd* GetActiveChild() const;
};
