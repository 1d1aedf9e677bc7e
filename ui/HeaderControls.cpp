/*
 * Column headers of the node lists: listeners register with a subject and each gets the new column
 * id set, the header menu manager builds that set by toggling one id against a layout, and a
 * keeper puts one sort arrow on a list's header. Menu items carry ID_HEADER_COLUMN_FIRST plus the
 * column id, so id 3 becomes command 40003.
 */
#include "ui/HeaderControls.h"

#include "foundation/ConfigDefaults.h"
#include "platform/afx/CmdTarget.h"
#include "platform/afx/Menu.h"
#include "resources/Resource.h"
#include "ui/ColumnManager.h"

#include <algorithm>

void CHeaderListenerSubject::AddHeaderListener(CHeaderListener* listener)
{
    // Null and already registered listeners are skipped, so each listener hears a change once.
    if (listener
        && std::find(m_headerListeners.begin(), m_headerListeners.end(), listener)
            == m_headerListeners.end())
        m_headerListeners.push_back(listener);
}

void CHeaderListenerSubject::RemoveHeaderListener(CHeaderListener* listener)
{
    m_headerListeners.erase(
        std::remove(m_headerListeners.begin(), m_headerListeners.end(), listener),
        m_headerListeners.end());
}

void CHeaderListenerSubject::NotifyColumnsChanged(const IntVector& ids)
{
    // A copy is walked, so a listener that adds or removes listeners while it is being told does
    // not disturb the loop.
    const std::vector<CHeaderListener*> listeners = m_headerListeners;
    for (CHeaderListener* listener : listeners)
        listener->OnColumnsChanged(ids);
}

CSortableHeaderCtrl::CSortableHeaderCtrl()
{
    m_ascending.LoadBitmap(IDB_SORT_ASCENDING);
    m_descending.LoadBitmap(IDB_SORT_DESCENDING);
}

void CSortableHeaderCtrl::SetSortMark(int item, bool ascending)
{
    // Reading the format first keeps the item's other format bits, such as its alignment, when the
    // bitmap flags are added. For an item that does not exist nothing changes and the remembered
    // sort item stays.
    HDITEM info;
    info.mask = HDI_FORMAT;
    if (!GetItem(item, &info))
        return;
    info.mask = HDI_FORMAT | HDI_BITMAP;
    info.fmt |= HDF_BITMAP | HDF_BITMAP_ON_RIGHT;
    info.hbm = ascending ? &m_ascending : &m_descending;
    SetItem(item, info);
    m_sortItem = item;
}

void CSortableHeaderCtrl::ClearSortMark(int item)
{
    HDITEM info;
    info.mask = HDI_FORMAT;
    if (item == -1 || !GetItem(item, &info))
        return;
    info.fmt &= ~HDF_BITMAP;
    SetItem(item, info);
}

void CSortableHeaderCtrl::ClearSortMarks()
{
    for (int item = 0; item < GetItemCount(); ++item)
        ClearSortMark(item);
}

void CSortMarkKeeper::Attach(CListCtrl& list)
{
    m_list = &list;
    // The keeper's header takes over the list's header, and a newly attached list counts as having
    // no mark.
    m_header.SubclassWindow(&list);
    m_markShown = false;
}

void CSortMarkKeeper::ClearSortMark()
{
    if (m_markShown)
        m_header.ClearSortMarks();
}

void CSortMarkKeeper::SetSortMark(const CColumnLayout& layout, int id, bool ascending)
{
    // Every header item is cleared first, so at most one arrow shows even when the sorted column
    // has moved since the last mark.
    ClearSortMark();
    m_header.SetSortMark(layout.GetSubItemOfID(id), ascending);
    m_sortedId = id;
    m_markShown = true;
}

BOOL CHeaderMenuManager::OnHeaderCommand(
    const CColumnLayout& layout, int id, UINT, int code, CCmdUI* ui)
{
    if (code != 0)
        UpdateColumnCommand(layout, id, ui);
    else
        ToggleColumn(layout, id);
    return TRUE;
}

void CHeaderMenuManager::UpdateColumnCommand(const CColumnLayout& layout, int id, CCmdUI* ui)
{
    if (!ui)
        return;
    if (id != 0)
        ui->Enable(TRUE);
    ui->SetCheck(layout.FindByID(id) ? 1 : 0);
}

void CHeaderMenuManager::ToggleColumn(const CColumnLayout& layout, int id)
{
    // Example: ids {1, 4, 7} with id 4 give {1, 7}, and id 9 gives {1, 4, 7, 9}. The layout itself
    // is not changed here; only the listeners get the result.
    IntVector ids = layout.GetColumnIDs();
    if (std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
    else
        ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    NotifyColumnsChanged(ids);
}

bool IsHeaderMenuColumn(int id)
{
    const IntVector ids = GetDefaultColumnIDs();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void BuildHeaderColumnMenu(CMenu& popup)
{
    for (int id : GetDefaultColumnIDs())
        popup.AppendMenu(MF_STRING, ID_HEADER_COLUMN_FIRST + static_cast<UINT>(id),
            GetColumnManager().GetColumnTitle(id));
    popup.AppendMenu(MF_SEPARATOR);
    // The last item sends ID_VIEW_COLUMNS instead of a column command.
    popup.AppendMenu(MF_STRING, ID_VIEW_COLUMNS, "その他...");
}
