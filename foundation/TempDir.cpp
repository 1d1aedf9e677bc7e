#include "foundation/TempDir.h"

#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"

CTempDir::~CTempDir()
{
    Clear();
}

BOOL CTempDir::SetPath(const CString& folder)
{
    if (folder.IsEmpty())
        return FALSE;
    CString parent = GetParentFolder(folder);
    if (parent.IsEmpty() || !EnsureDirectory(parent))
        return FALSE;
    if (!EnsurePrivateDirectory(folder))
        return FALSE;
    path = folder;
    return TRUE;
}

void CTempDir::Clear()
{
    if (path.IsEmpty())
        return;
    DeleteFiles(ListFiles(path, "*.*", FALSE));
    RemoveFolderIfExists(path);
    path.Empty();
}
