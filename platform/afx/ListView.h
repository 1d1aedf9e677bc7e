// The class library's list view: a view that shows a list control in report
// style filling the view. The control's notifications, which the class
// library reflects to the view, reach the view's virtual handlers; drags
// over the list's rows reach the view's drop handlers once a drop target is
// registered on the view.
#pragma once

#include "platform/afx/View.h"
#include "platform/ui/ListCtrl.h"

#include <QPointer>

class CViewListCtrl;

class CListView : public CView
{
public:
    CListView();
    // The list goes first, so that it tells the view nothing more.
    ~CListView() override;

    CListCtrl& GetListCtrl() const;
    // Makes the view's window and then the list's.
    BOOL Create(QWidget* parent, UINT id, CCreateContext* context) override;
    // The list's rows: drop points are in their coordinates.
    QWidget* GetDropWidget() const override;

protected:
    // Reflected notifications of the list; each does nothing here.
    virtual void OnItemChanged(const NMLISTVIEW& change);
    virtual void OnColumnClick(int subItem);
    virtual void OnBeginDrag(int item);
    // TRUE keeps the edit from starting.
    virtual BOOL OnBeginLabelEdit(int item);
    // TRUE lets the list take the text (null: the edit was cancelled).
    virtual BOOL OnEndLabelEdit(int item, LPCSTR text);
    virtual LRESULT OnCustomDraw(NMLVCUSTOMDRAW& draw);
    virtual void OnGetDispInfo(NMLVDISPINFO& info);
    virtual void OnNotifyDblClk(int item);
    // WM_CONTEXTMENU of the list; (-1, -1) when the keyboard asked for it.
    virtual void OnContextMenu(POINT screenPoint);
    // WM_KEYDOWN of the list; the default is the list's own handling.
    virtual void OnKeyDown(UINT key, UINT repeatCount, UINT flags);

private:
    friend class CViewListCtrl;

    QPointer<CViewListCtrl> m_list;
};
