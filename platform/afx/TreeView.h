// The class library's tree view: a view whose window is a tree control. The
// control fills the view, takes its focus and its drags, and its reflected
// notifications reach the view's own handlers, as they reach a view that is
// the control itself on Windows.
#pragma once

#include "platform/afx/View.h"
#include "platform/ui/TreeCtrl.h"

class CTreeView : public CView
{
public:
    CTreeView();
    // The control goes first, so that nothing it tells reaches a view that
    // is half gone.
    ~CTreeView() override;

    CTreeCtrl& GetTreeCtrl() const;
    BOOL Create(QWidget* parent, UINT id, CCreateContext* context) override;
    // The tree's client area, where its items are.
    QWidget* GetDropWidget() const override;

protected:
    // The control's notifications and messages (CTreeCtrl's handlers); each
    // gives the control's default here.
    virtual void OnSelChanged(const NMTREEVIEW& change);
    virtual BOOL OnItemExpanding(const NMTREEVIEW& change);
    virtual void OnItemExpanded(const NMTREEVIEW& change);
    virtual void OnBeginDrag(const NMTREEVIEW& change);
    virtual BOOL OnBeginLabelEdit(const NMTVDISPINFO& info);
    virtual BOOL OnEndLabelEdit(const NMTVDISPINFO& info);
    virtual BOOL OnRClick();
    virtual BOOL OnKeyDown(UINT key);
    virtual BOOL OnChar(UINT character);
    virtual void OnRButtonDown(POINT point);
    virtual void OnContextMenu(POINT screenPoint);

private:
    class CViewTreeCtrl;
    friend class CViewTreeCtrl;

    // A child widget of the view; Qt would delete it with the view.
    CViewTreeCtrl* m_tree;
};
