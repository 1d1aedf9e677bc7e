// The class library's view: a widget inside a frame that shows one document.
// It is told when the document changes (OnUpdate), when the frame is first
// shown (OnInitialUpdate) and when it becomes or stops being the frame's
// active view, which follows the keyboard focus.
#pragma once

#include "platform/afx/OleData.h"
#include "platform/window/Wnd.h"

#include <QWidget>

class CDocument;
class CFrameWnd;
class CSplitterWnd;
struct CCreateContext;

class CView : public QWidget, public CWnd
{
public:
    CView();
    // Leaves the document that still lists it and stops being its frame's
    // active view.
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    QWidget* GetWindowWidget() const override { return const_cast<CView*>(this); }

    // Makes the window as a child of `parent` with the pane identifier `id`
    // and joins the context's document. FALSE when the window cannot be made.
    virtual BOOL Create(QWidget* parent, UINT id, CCreateContext* context);

    virtual void OnInitialUpdate();
    // The default repaints the view.
    virtual void OnUpdate(CView* sender, LPARAM hint, void* hintObject);
    // Called on the view that stops being active and on the one that becomes
    // active; the default gives the newly active view the focus.
    virtual void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView);
    // Drags over the view, from a drop target registered on it
    // (COleDropTarget): points are in the coordinates of the drop widget.
    // The defaults take nothing.
    virtual DROPEFFECT OnDragEnter(COleDataObject* data, DWORD keyState, POINT point);
    virtual DROPEFFECT OnDragOver(COleDataObject* data, DWORD keyState, POINT point);
    virtual void OnDragLeave();
    virtual BOOL OnDrop(COleDataObject* data, DROPEFFECT effect, POINT point);
    // The widget that drags over the view reach: the view itself by default.
    virtual QWidget* GetDropWidget() const { return const_cast<CView*>(this); }
    // The route: the view, then its document.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The splitter the view is a pane of; null for none.
    static CSplitterWnd* GetParentSplitter(const CWnd* window, BOOL anyState);

protected:
    // The next and previous pane commands move through the panes of the
    // view's splitter; FALSE (not handled) outside a splitter.
    BOOL OnNextPaneCmd(UINT id);

    CDocument* m_pDocument = nullptr;
    friend class CDocument;
};
