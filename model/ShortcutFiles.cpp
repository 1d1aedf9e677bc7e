#include "model/ShortcutFiles.h"

#include "foundation/AppPaths.h"
#include "foundation/FileUtils.h"
#include "foundation/InternetShortcut.h"
#include "foundation/PathUtils.h"

namespace {

const char kShortcutExtension[] = ".url";

} // namespace

bool HasTitleAndURL(const CQbObject* node)
{
    return node && !node->GetURL().IsEmpty() && !node->GetTitle().IsEmpty();
}

bool WriteShortcutFile(const CString& folder, const CQbObject* node, CString& path)
{
    path.Empty();
    if (!HasTitleAndURL(node))
        return false;
    CString name
        = FitFileName(SanitizeFileName(node->GetTitle(), InvalidFileNameChars), kShortcutExtension);
    path = folder + name + kShortcutExtension;
    return WriteInternetShortcut(path, node->GetURL()) != FALSE;
}

CStringVector WriteShortcutFiles(const CString& folder, const CQbObjectVector& nodes)
{
    CStringVector paths;
    for (const CQbObject* node : nodes) {
        CString path;
        if (WriteShortcutFile(folder, node, path))
            paths.push_back(path);
    }
    return paths;
}

CStringVector WriteShortcutFilesToTemp(const CQbObjectVector& nodes)
{
    CString folder = GetTempFolderPath();
    if (folder.IsEmpty() || !DirectoryExists(folder))
        return CStringVector();
    return WriteShortcutFiles(folder, nodes);
}
