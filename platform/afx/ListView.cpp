/*
 * Puts a forwarding list control inside the view and makes it fill the view through a layout with
 * no margins; focus given to the view goes to the list. The inner control overrides each
 * notification hook of CListCtrl so that it calls the matching virtual handler of the view, and
 * derived views get the reflected notifications there. Key presses go to the view first; the
 * view's default hands them back to the control's own handling through DefaultKeyDown.
 */
#include "platform/afx/ListView.h"

#include <QVBoxLayout>

// The list inside the view: its notifications go to the view.
class CViewListCtrl : public CListCtrl
{
public:
    explicit CViewListCtrl(CListView* view)
        : m_view(view)
    {
        // Drops are the view's, through its drop target.
        setDropIndicatorShown(false);
    }

    // Calls the base handler directly, because OnKeyDown below is overridden to forward to the
    // view; the view's default would otherwise call back into itself without end.
    void DefaultKeyDown(UINT key, UINT repeatCount, UINT flags)
    {
        CListCtrl::OnKeyDown(key, repeatCount, flags);
    }

protected:
    void OnItemChanged(const NMLISTVIEW& change) override { m_view->OnItemChanged(change); }
    void OnColumnClick(int subItem) override { m_view->OnColumnClick(subItem); }
    void OnBeginDrag(int item) override { m_view->OnBeginDrag(item); }
    BOOL OnBeginLabelEdit(int item) override { return m_view->OnBeginLabelEdit(item); }
    BOOL OnEndLabelEdit(int item, LPCSTR text) override
    {
        return m_view->OnEndLabelEdit(item, text);
    }
    LRESULT OnCustomDraw(NMLVCUSTOMDRAW& draw) override { return m_view->OnCustomDraw(draw); }
    void OnGetDispInfo(NMLVDISPINFO& info) override { m_view->OnGetDispInfo(info); }
    void OnNotifyDblClk(int item) override { m_view->OnNotifyDblClk(item); }
    void OnContextMenu(POINT screenPoint) override { m_view->OnContextMenu(screenPoint); }
    void OnKeyDown(UINT key, UINT repeatCount, UINT flags) override
    {
        m_view->OnKeyDown(key, repeatCount, flags);
    }

private:
    CListView* m_view;
};

// The control gets the view as its target while the view is still being built; its constructor
// only stores the pointer, and callbacks come later with notifications.
CListView::CListView()
    : m_list(new CViewListCtrl(this))
{
    m_list->setParent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    setFocusProxy(m_list);
}

CListView::~CListView()
{
    // The QPointer reads null if the list was already destroyed, and deleting null does nothing.
    delete m_list.data();
}

CListCtrl& CListView::GetListCtrl() const
{
    return *m_list;
}

BOOL CListView::Create(QWidget* parent, UINT id, CCreateContext* context)
{
    if (!CView::Create(parent, id, context))
        return FALSE;
    // The list shares the view's place; the class library's view is the
    // list window itself.
    const RECT place {0, 0, width(), height()};
    return m_list->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, place, this, 0);
}

QWidget* CListView::GetDropWidget() const
{
    // The viewport shows only the rows, without the header or the scroll bars.
    return m_list->viewport();
}

void CListView::OnItemChanged(const NMLISTVIEW&) { }
void CListView::OnColumnClick(int) { }
void CListView::OnBeginDrag(int) { }
BOOL CListView::OnBeginLabelEdit(int)
{
    return FALSE;
}
BOOL CListView::OnEndLabelEdit(int, LPCSTR)
{
    return FALSE;
}
LRESULT CListView::OnCustomDraw(NMLVCUSTOMDRAW&)
{
    return CDRF_DODEFAULT;
}
void CListView::OnGetDispInfo(NMLVDISPINFO&) { }
void CListView::OnNotifyDblClk(int) { }
void CListView::OnContextMenu(POINT) { }

void CListView::OnKeyDown(UINT key, UINT repeatCount, UINT flags)
{
    m_list->DefaultKeyDown(key, repeatCount, flags);
}
