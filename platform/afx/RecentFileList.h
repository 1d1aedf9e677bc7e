// The class library's list of recently used files, shown in the File menu in
// place of its first entry and kept in the profile (section
// "Recent File List", entries "File1", "File2", ...). While the list is
// empty the menu shows the entry's own text, greyed.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <vector>

class CCmdUI;

class CRecentFileList
{
public:
    CRecentFileList(
        UINT start, LPCSTR section, LPCSTR entryFormat, int size, int maxDisplayLength = 30);
    virtual ~CRecentFileList() = default;

    int GetSize() const { return static_cast<int>(m_names.size()); }
    // The path at `index`; empty for an unused entry.
    const CString& operator[](int index) const { return m_names[static_cast<std::size_t>(index)]; }
    // Puts the path first (moving it up when it is listed already); the
    // last one drops out when the list is full.
    virtual void Add(LPCSTR pathName);
    virtual void Remove(int index);
    // The menu text of an entry: the path, or when it is longer than the
    // display length the root, "..." and as many of the last names as fit.
    virtual BOOL GetDisplayName(CString& name, int index) const;
    // Replaces the menu's entries with the list (ids from the command's id
    // up); an empty list shows the original text, greyed.
    virtual void UpdateMenu(CCmdUI* cmdUI);
    virtual void ReadList();
    virtual void WriteList();

protected:
    std::vector<CString> m_names;
    CString m_strSectionName;
    CString m_strEntryFormat;
    CString m_strOriginal;
    UINT m_nStart;
    int m_nMaxDisplayLength;
};

// "/a/.../c/name" for a path longer than `maxLength` bytes; the name alone
// when even that is too long.
CString AbbreviatePath(const CString& path, int maxLength);
