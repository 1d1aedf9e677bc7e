// The headers of the node lists: the sort mark on the sorted column, and the
// header's column menu with the listeners that hear of a new column set (as
// they do from the column dialog).
#pragma once

#include "foundation/StringUtils.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/ListCtrl.h"
#include "ui/ColumnLayout.h"

#include <vector>

class CCmdUI;
class CMenu;

// First command of the header menu's columns: 40000 + the column id.
constexpr UINT ID_HEADER_COLUMN_FIRST = 40000;
// The sort marks.
constexpr UINT IDB_SORT_ASCENDING = 142;
constexpr UINT IDB_SORT_DESCENDING = 143;

class CHeaderListener
{
public:
    virtual ~CHeaderListener() = default;
    // The ids in display order.
    virtual void OnColumnsChanged(const IntVector& ids) = 0;
};

// The listeners in registration order, not owned; the owner tells them.
class CHeaderListenerSubject
{
public:
    virtual ~CHeaderListenerSubject() = default;
    void AddHeaderListener(CHeaderListener* listener);
    void RemoveHeaderListener(CHeaderListener* listener);
    void NotifyColumnsChanged(const IntVector& ids);

protected:
    std::vector<CHeaderListener*> m_headerListeners;
};

// A header that shows a small arrow beside the text of one item.
class CSortableHeaderCtrl : public CHeaderCtrl
{
public:
    CSortableHeaderCtrl();

    void SetSortMark(int item, bool ascending);
    // Nothing for item -1.
    void ClearSortMark(int item);
    void ClearSortMarks();
    // The item that last got a mark; -1 before any.
    int GetSortItem() const { return m_sortItem; }

private:
    CBitmap m_ascending;
    CBitmap m_descending;
    int m_sortItem = -1;
};

// Keeps at most one sort mark on the header of a list.
class CSortMarkKeeper
{
public:
    void Attach(CListCtrl& list);
    void ClearSortMark();
    // The mark goes to the header item that shows the id's column.
    void SetSortMark(const CColumnLayout& layout, int id, bool ascending);
    CSortableHeaderCtrl& GetHeader() { return m_header; }
    int GetSortedColumnID() const { return m_sortedId; }

private:
    CListCtrl* m_list = nullptr;
    int m_sortedId = -1;
    bool m_markShown = false;
    CSortableHeaderCtrl m_header;
};

// The entry list's header menu: one item per default column, then "その他...".
class CHeaderMenuManager : public CHeaderListenerSubject
{
public:
    // A code other than 0 is an update request. Always handled.
    BOOL OnHeaderCommand(const CColumnLayout& layout, int id, UINT command, int code, CCmdUI* ui);
    // The title item is left to the default (disabled); every item is
    // checked while the layout shows its column.
    void UpdateColumnCommand(const CColumnLayout& layout, int id, CCmdUI* ui);
    // A shown column is taken out (every occurrence), another one appended;
    // the listeners get the new ids.
    void ToggleColumn(const CColumnLayout& layout, int id);
};

// A column of the entry list's default set.
bool IsHeaderMenuColumn(int id);
void BuildHeaderColumnMenu(CMenu& popup);
