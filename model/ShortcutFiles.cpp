#include "model/ShortcutFiles.h"

#include "foundation/AppPaths.h"
#include "foundation/FileUtils.h"
#include "foundation/InternetShortcut.h"
#include "foundation/PathUtils.h"
#include "platform/FileApi.h"
#include "platform/Mbcs.h"

#include <string>

namespace {

const char kShortcutExtension[] = ".url";

} // namespace

CString FitFileName(const CString& name, const char* suffix)
{
    std::string text = name.Str();
    while (!text.empty() && GetFileSystemNameLength(CString(text + suffix)) > MAX_FILE_NAME_BYTES) {
        const char* last = CharPrevA(text.c_str(), text.c_str() + text.size());
        text.resize(static_cast<std::size_t>(last - text.c_str()));
    }
    return CString(text);
}

const char SHORTCUT_FORBIDDEN_CHARS[] = "/\\<>*?\"|:;";

bool HasTitleAndURL(const CQbObject* node)
{
    return node && !node->GetURL().IsEmpty() && !node->GetTitle().IsEmpty();
}

bool WriteShortcutFile(const CString& folder, const CQbObject* node, CString& path)
{
    path.Empty();
    if (!HasTitleAndURL(node))
        return false;
    CString name = FitFileName(
        SanitizeFileName(node->GetTitle(), SHORTCUT_FORBIDDEN_CHARS), kShortcutExtension);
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
