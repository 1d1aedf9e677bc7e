/*
 * Puts a tree control inside a view and passes the control's notification handlers on to the
 * view's virtual handlers through the nested CViewTreeCtrl. The view owns the control, fills
 * itself with it and hands it the focus. On destruction the control is detached before it is
 * deleted, so any late notification gets a default answer instead of reaching the view.
 */
#include "platform/afx/TreeView.h"

#include <QVBoxLayout>

// The view's control: each handler is the view's.
class CTreeView::CViewTreeCtrl : public CTreeCtrl
{
public:
    explicit CViewTreeCtrl(CTreeView* view)
        : m_view(view)
    {
    }

    // The view leaves before the control goes.
    void Detach() { m_view = nullptr; }

protected:
    // Each handler forwards to the view while attached; once detached, the BOOL handlers answer
    // FALSE (TRUE for OnBeginLabelEdit) and the others do nothing.
    void OnSelChanged(const NMTREEVIEW& change) override
    {
        if (m_view)
            m_view->OnSelChanged(change);
    }
    BOOL OnItemExpanding(const NMTREEVIEW& change) override
    {
        return m_view ? m_view->OnItemExpanding(change) : FALSE;
    }
    void OnItemExpanded(const NMTREEVIEW& change) override
    {
        if (m_view)
            m_view->OnItemExpanded(change);
    }
    void OnBeginDrag(const NMTREEVIEW& change) override
    {
        if (m_view)
            m_view->OnBeginDrag(change);
    }
    BOOL OnBeginLabelEdit(const NMTVDISPINFO& info) override
    {
        // Without a view this gives TRUE, where the view's own default gives FALSE.
        return m_view ? m_view->OnBeginLabelEdit(info) : TRUE;
    }
    BOOL OnEndLabelEdit(const NMTVDISPINFO& info) override
    {
        return m_view ? m_view->OnEndLabelEdit(info) : FALSE;
    }
    BOOL OnRClick() override { return m_view ? m_view->OnRClick() : FALSE; }
    BOOL OnKeyDown(UINT key) override { return m_view ? m_view->OnKeyDown(key) : FALSE; }
    BOOL OnChar(UINT character) override { return m_view ? m_view->OnChar(character) : FALSE; }
    void OnRButtonDown(POINT point) override
    {
        if (m_view)
            m_view->OnRButtonDown(point);
    }
    void OnContextMenu(POINT screenPoint) override
    {
        if (m_view)
            m_view->OnContextMenu(screenPoint);
    }

private:
    CTreeView* m_view;
};

CTreeView::CTreeView()
    : m_tree(new CViewTreeCtrl(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    // Focus given to the view passes on to the control.
    setFocusProxy(m_tree);
}

CTreeView::~CTreeView()
{
    m_tree->Detach();
    // Deleted here rather than along with the view's child widgets, so it is gone before CView's
    // destructor runs.
    delete m_tree;
}

CTreeCtrl& CTreeView::GetTreeCtrl() const
{
    return *m_tree;
}

BOOL CTreeView::Create(QWidget* parent, UINT id, CCreateContext* context)
{
    if (!CView::Create(parent, id, context))
        return FALSE;
    // Fails if the view fails; the control's window is created once, and an existing one is kept.
    return m_tree->GetSafeHwnd() || m_tree->CreateWindowHandle("SysTreeView32");
}

QWidget* CTreeView::GetDropWidget() const
{
    // Drops land on the viewport, the area that holds the items.
    return m_tree->viewport();
}

// The defaults give FALSE from each BOOL handler and do nothing in the others, so a derived view
// overrides only what it uses.
void CTreeView::OnSelChanged(const NMTREEVIEW&) { }
BOOL CTreeView::OnItemExpanding(const NMTREEVIEW&)
{
    return FALSE;
}
void CTreeView::OnItemExpanded(const NMTREEVIEW&) { }
void CTreeView::OnBeginDrag(const NMTREEVIEW&) { }
BOOL CTreeView::OnBeginLabelEdit(const NMTVDISPINFO&)
{
    return FALSE;
}
BOOL CTreeView::OnEndLabelEdit(const NMTVDISPINFO&)
{
    return FALSE;
}
BOOL CTreeView::OnRClick()
{
    return FALSE;
}
BOOL CTreeView::OnKeyDown(UINT)
{
    return FALSE;
}
BOOL CTreeView::OnChar(UINT)
{
    return FALSE;
}
void CTreeView::OnRButtonDown(POINT) { }
void CTreeView::OnContextMenu(POINT) { }
