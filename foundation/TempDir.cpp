/*
 * Holds one private folder made through CPrivateFolder and shares it with the process-wide
 * temporary folder setting. SetPath fills that setting and Clear empties it, each only while the
 * setting points to this holder's folder.
 */
#include "foundation/TempDir.h"

#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "platform/files/PrivateFolder.h"

CTempDir::~CTempDir()
{
    Clear();
}

BOOL CTempDir::SetPath(const CString& folder)
{
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != '/')
        return FALSE;
    CString parent = GetParentFolder(folder);
    if (parent.IsEmpty() || !EnsureDirectory(parent))
        return FALSE;
    auto made = std::make_shared<CPrivateFolder>();
    if (!made->Create(folder.Left(folder.GetLength() - 1) + "_"))
        return FALSE;
    const std::shared_ptr<CPrivateFolder> current = GetProcessTempFolder();
    // The process folder is replaced only when none is set or when it is the one this object held,
    // so a second holder never takes it over.
    if (!current || current == m_folder)
        SetProcessTempFolder(made);
    m_folder = made;
    path = made->GetPath();
    return TRUE;
}

void CTempDir::Clear()
{
    if (!m_folder)
        return;
    if (GetProcessTempFolder() == m_folder)
        SetProcessTempFolder(nullptr);
    m_folder->Remove();
    m_folder.reset();
    path.Empty();
}
