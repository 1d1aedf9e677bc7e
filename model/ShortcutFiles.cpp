#include "model/ShortcutFiles.h"

#include "foundation/InternetShortcut.h"
#include "foundation/PathUtils.h"
#include "platform/files/PrivateFolder.h"

#include <memory>
#include <string>

namespace {

const char kShortcutExtension[] = ".url";

// The file name of the node's shortcut, after its title.
CString ShortcutFileName(const CQbObject* node)
{
    return FitFileName(
               SanitizeFileName(node->GetTitle(), InvalidShellFileNameChars), kShortcutExtension)
        + kShortcutExtension;
}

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
    path = folder + ShortcutFileName(node);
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
    // Only into the folder this process made and holds: a folder of the
    // expected name may have been planted by another user, with links in it
    // that a write by path would follow.
    CStringVector paths;
    const std::shared_ptr<CPrivateFolder> folder = GetProcessTempFolder();
    if (!folder)
        return paths;
    for (const CQbObject* node : nodes) {
        std::string text;
        if (!HasTitleAndURL(node) || !FormatInternetShortcut(node->GetURL(), text))
            continue;
        const CString name = ShortcutFileName(node);
        if (folder->WriteFile(name, text.data(), text.size()))
            paths.push_back(folder->GetPath() + name);
    }
    return paths;
}
