/*
 * Keeps recent-file paths in a fixed-size vector in which empty strings mark unused slots. Add and
 * Remove keep those empty slots behind the used ones. ReadList and WriteList move the list to and
 * from the application profile, under entry names built from the format. UpdateMenu rewrites the
 * menu items from the command id upward, using GetDisplayName, which shortens long paths with
 * AbbreviatePath.
 */
#include "platform/afx/RecentFileList.h"

#include "platform/afx/App.h"
#include "platform/afx/Menu.h"

#include <algorithm>

CRecentFileList::CRecentFileList(
    UINT start, LPCSTR section, LPCSTR entryFormat, int size, int maxDisplayLength)
    : m_names(static_cast<std::size_t>(std::max(size, 1)))
    , m_strSectionName(section)
    , m_strEntryFormat(entryFormat)
    , m_nStart(start)
    , m_nMaxDisplayLength(maxDisplayLength)
{
}

void CRecentFileList::Add(LPCSTR pathName)
{
    CString path(pathName);
    if (path.IsEmpty())
        return;
    // Linux names are case-sensitive: only the same bytes are the same file.
    auto found = std::find(m_names.begin(), m_names.end(), path);
    // An unlisted path reuses the last slot. [a,b,c,d] plus e rotates to [d,a,b,c] and then
    // becomes [e,a,b,c]; adding b instead rotates only the first two, giving [b,a,c,d].
    if (found == m_names.end())
        found = m_names.end() - 1;
    std::rotate(m_names.begin(), found, found + 1);
    m_names.front() = path;
}

void CRecentFileList::Remove(int index)
{
    if (index < 0 || index >= GetSize())
        return;
    m_names.erase(m_names.begin() + index);
    // Refilling at the back keeps the size constant and keeps empty slots last.
    m_names.emplace_back();
}

BOOL CRecentFileList::GetDisplayName(CString& name, int index) const
{
    // Unused slots have no display name, which is what ends UpdateMenu's loop.
    if (index < 0 || index >= GetSize() || m_names[static_cast<std::size_t>(index)].IsEmpty())
        return FALSE;
    name = AbbreviatePath(m_names[static_cast<std::size_t>(index)], m_nMaxDisplayLength);
    return TRUE;
}

void CRecentFileList::UpdateMenu(CCmdUI* cmdUI)
{
    CMenu* menu = cmdUI->m_pMenu;
    // The item's own text is captured once, at the first update that has a menu, and is reused for
    // the greyed empty state.
    if (m_strOriginal.IsEmpty() && menu)
        menu->GetMenuString(cmdUI->m_nID, m_strOriginal, MF_BYCOMMAND);
    if (!menu) {
        // Without a menu (a toolbar button, for instance), only the enabled state changes.
        cmdUI->Enable(!m_names.front().IsEmpty());
        return;
    }
    // The entries of an earlier update go; the first one's place stays.
    UINT first = cmdUI->m_nID;
    for (int i = GetSize() - 1; i >= 1; --i)
        menu->DeleteMenu(first + static_cast<UINT>(i), MF_BYCOMMAND);
    if (m_names.front().IsEmpty()) {
        cmdUI->SetText(m_strOriginal);
        cmdUI->Enable(FALSE);
        return;
    }
    menu->DeleteMenu(first, MF_BYCOMMAND);
    UINT index = cmdUI->m_nIndex;
    for (int i = 0; i < GetSize(); ++i) {
        CString name;
        if (!GetDisplayName(name, i))
            break;
        // The "&" is doubled so that a literal "&" in a path is not taken for a mnemonic.
        name.Replace("&", "&&");
        CString text;
        // Numbers start at m_nStart + 1: with a start of 0, the entries read "&1 …", "&2 …".
        text.Format("&%d %s", i + 1 + static_cast<int>(m_nStart), name.GetString());
        menu->InsertMenu(index++, MF_STRING | MF_BYPOSITION, first + static_cast<UINT>(i), text);
    }
    // The caller goes on after the last entry, which is enabled.
    cmdUI->m_nIndex = index - 1;
    cmdUI->m_bEnableChanged = TRUE;
}

void CRecentFileList::ReadList()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    for (int i = 0; i < GetSize(); ++i) {
        CString entry;
        // With an entry format of "File%d", slot 0 is read from "File1".
        entry.Format(m_strEntryFormat.GetString(), i + 1);
        m_names[static_cast<std::size_t>(i)] = app->GetProfileString(m_strSectionName, entry);
    }
}

void CRecentFileList::WriteList()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    // The section is written anew, so entries dropped from the list go.
    app->WriteProfileString(m_strSectionName, nullptr, nullptr);
    for (int i = 0; i < GetSize(); ++i) {
        const CString& name = m_names[static_cast<std::size_t>(i)];
        // Writing stops at the first unused slot, so the profile never holds gaps.
        if (name.IsEmpty())
            break;
        CString entry;
        entry.Format(m_strEntryFormat.GetString(), i + 1);
        app->WriteProfileString(m_strSectionName, entry, name);
    }
}

CString AbbreviatePath(const CString& path, int maxLength)
{
    if (path.GetLength() <= maxLength)
        return path;
    // '/' is never the second byte of a double-byte character, so the path
    // splits safely at every '/'.
    int nameStart = path.ReverseFind('/') + 1;
    CString name = path.Mid(nameStart);
    // A leading '/' is skipped, so the root of "/home/user/…" ends at index 5, giving "/home/".
    int rootEnd = path.Find('/', path[0] == '/' ? 1 : 0);
    // With no folder between the root and the name, there is nothing to elide and only the name is
    // returned.
    if (rootEnd < 0 || rootEnd >= nameStart - 1)
        return name;
    CString root = path.Left(rootEnd + 1);
    CString tail = name;
    int cut = nameStart - 1;
    // Keeps as many of the last folders as fit after "root/.../".
    for (;;) {
        // For "/home/user/docs/project/report.txt" and a maxLength of 25, "project/report.txt"
        // would need 6+4+18=28, so the result is "/home/.../report.txt" (20 bytes).
        int previous = path.Left(cut).ReverseFind('/');
        if (previous <= rootEnd)
            break;
        CString longer = path.Mid(previous + 1);
        if (root.GetLength() + 4 + longer.GetLength() > maxLength)
            break;
        tail = longer;
        cut = previous;
    }
    CString result = root + ".../" + tail;
    // A root too long for even one name falls back to the name alone.
    return result.GetLength() <= maxLength ? result : name;
}
