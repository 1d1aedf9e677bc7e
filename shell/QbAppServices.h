// The main window's services (CQbApp) on the class library's MDI frame: the
// active document window and what it holds, and the two window commands.
// The main window creates the one object and deletes it when it goes.
#pragma once

#include "document/QbApp.h"

class CMDIChildWnd;

// What the services ask of a document window; the editor's document window
// implements it.
class CDocumentWindowFace
{
public:
    virtual ~CDocumentWindowFace() = default;
    // The window itself as the editor's document window.
    virtual CChildFrame* GetChildFrame() = 0;
    // Its editing controller; null while it has none.
    virtual CQbEditor* GetEditor() = 0;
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
