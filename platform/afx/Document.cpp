#include "platform/afx/Document.h"

#include <algorithm>
#include <cstdint>

namespace {

// Positions count views from 1, so that the first view's position is not
// null.
POSITION PositionOf(std::size_t index)
{
    return reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(index + 1));
}

std::size_t IndexOf(POSITION position)
{
    return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(position)) - 1;
}

} // namespace

CDocument::CDocument() = default;

CDocument::~CDocument() = default;

void CDocument::SetTitle(const char* title)
{
    m_strTitle = title;
    UpdateFrameCounts();
}

void CDocument::SetPathName(const char* path)
{
    m_strPathName = path;
    // '/' is never the trail byte of a double-byte character.
    const int slash = m_strPathName.ReverseFind('/');
    SetTitle(m_strPathName.Mid(slash + 1));
}

BOOL CDocument::IsModified()
{
    return m_bModified;
}

void CDocument::SetModifiedFlag(BOOL modified)
{
    m_bModified = modified;
}

void CDocument::UpdateFrameCounts() { }

void CDocument::AddView(CView* view)
{
    if (view && std::find(m_viewList.begin(), m_viewList.end(), view) == m_viewList.end())
        m_viewList.push_back(view);
}

void CDocument::RemoveView(CView* view)
{
    m_viewList.erase(std::remove(m_viewList.begin(), m_viewList.end(), view), m_viewList.end());
}

POSITION CDocument::GetFirstViewPosition() const
{
    return m_viewList.empty() ? nullptr : PositionOf(0);
}

CView* CDocument::GetNextView(POSITION& position) const
{
    const std::size_t index = IndexOf(position);
    if (!position || index >= m_viewList.size()) {
        position = nullptr;
        return nullptr;
    }
    position = index + 1 < m_viewList.size() ? PositionOf(index + 1) : nullptr;
    return m_viewList[index];
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::Serialize(CArchive&) { }
