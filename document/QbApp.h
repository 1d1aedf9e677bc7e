// The main window's services as the editing code sees them: the active
// document window, its editing controller and document, and the two window
// commands that reach the main window. The main window implements it.
#pragma once

class CChildFrame;
class CQbDoc;
class CQbEditor;
class CQbObject;

class CQbApp
{
public:
    virtual ~CQbApp() = default;
    // Each null when no document window is active.
    virtual CChildFrame* GetActiveFrame() = 0;
    virtual CQbEditor* GetActiveEditor() = 0;
    virtual CQbDoc* GetActiveDocument() = 0;
    virtual CQbObject* GetActiveRoot() = 0;
    // Restores the active document window from minimised or maximised.
    virtual void RestoreFrame() = 0;
    // A new document through the document template.
    virtual void NewDocument() = 0;
};
