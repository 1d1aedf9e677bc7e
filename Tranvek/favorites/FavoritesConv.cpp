/*
 * Converts between the collection and a folder tree of Internet shortcut files. An import walks
 * the chosen folder recursively. It makes a folder object for each subfolder and a URL object for
 * each shortcut file with the archive attribute that it can read. It keeps the tree in m_root and
 * reorders it by the stored menu order when the folder is the Favorites folder. An export walks a
 * folder's children depth-first, creating subfolders and writing a ".url" file for each URL under
 * names from MakeFavoritesFileName. Both runs report to the single listener through Start, one
 * Step per object, and End, which a scope guard sends however the run leaves.
 */
#include "Tranvek/favorites/FavoritesConv.h"

#include "Tranvek/plugin/ConvertListener.h"
#include "Tranvek/plugin/TranvekApp.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileUtils.h"
#include "foundation/InternetShortcut.h"
#include "foundation/PathUtils.h"
#include "model/IEFavorites.h"
#include "model/NodeLists.h"
#include "model/PluginInterface.h"
#include "model/QbFolder.h"
#include "model/QbURL.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/files/FileApi.h"
#include "platform/text/Ascii.h"
#include "platform/text/CodePage.h"
#include "platform/text/Mbcs.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Appended after the fitted name, and also passed to MakeFavoritesFileName as the suffix so that
// the fitted name leaves room for it.
const char kShortcutExtension[] = ".url";

// Sends the run's end on every way out of a conversion.
class CConvertDelegator
{
public:
    explicit CConvertDelegator(CFavoritesConv* converter)
        : m_converter(converter)
    {
    }
    ~CConvertDelegator() { m_converter->End(); }
    CConvertDelegator(const CConvertDelegator&) = delete;
    CConvertDelegator& operator=(const CConvertDelegator&) = delete;

private:
    // Not owned; the guard lives inside one of the converter's own methods, so the converter
    // outlives it.
    CFavoritesConv* m_converter;
};

bool IsLink(const CString& path)
{
    // A path that cannot be queried, such as one not yet written, counts as no link, so a new file
    // or folder passes RefuseLink.
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// An export writes only below the chosen folder: a link that stands where a
// file or folder is written would carry the write elsewhere.
void RefuseLink(const CString& path)
{
    if (IsLink(path))
        throw CPluginError(PLUGIN_ERROR);
}

} // namespace

namespace {

// The length of the run of "%XX" escapes of bytes 0x80-0xFF at `pos`.
std::size_t EscapeRunLength(const std::string& text, std::size_t pos)
{
    // Steps three characters per escape; a first hex digit of 8 or more means a byte of 0x80 or
    // above. For "a%E6%97x" at position 1 the run is 6 characters, since 'x' is no hex digit; for
    // "%41" it is 0.
    std::size_t end = pos;
    while (end + 2 < text.size() && text[end] == '%' && HexValue(text[end + 1]) >= 8
        && HexValue(text[end + 2]) >= 0)
        end += 3;
    return end - pos;
}

// The bytes a run of escapes stands for.
std::string UnescapedBytes(std::string_view run)
{
    std::string bytes;
    // The run's length is a multiple of three, so each step reads one whole escape; "%E6%97" gives
    // the two bytes 0xE6 and 0x97.
    for (std::size_t i = 0; i + 2 < run.size(); i += 3)
        bytes.push_back(static_cast<char>(HexValue(run[i + 1]) * 16 + HexValue(run[i + 2])));
    return bytes;
}

// The name in the platform's form (where "%XX" is a byte and "%25" a '%')
// for a title in FavoritesTitleFromName's form.
CString NameOfTitle(const CString& title)
{
    const std::string& text = title.Str();
    std::string name;
    name.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '%') {
            // Copies whole characters, so the scan never resumes inside a double-byte character.
            const std::size_t length = Cp932CharLength(text, i);
            name.append(text, i, length);
            i += length;
            continue;
        }
        // A run stands for bytes when those bytes read back as this very
        // run, as they do when no character of code page 932 is among
        // them; any other run is text, whole, and keeps its '%'s.
        const std::size_t length = std::max<std::size_t>(EscapeRunLength(text, i), 1);
        const std::string_view run(text.data() + i, length);
        // The run is kept as bytes only when converting them back gives this exact run. Bytes with
        // a code page 932 form convert to other text, so a run such as "%E6%97%A5" fails the test
        // and is written as "%25E6%2597%25A5".
        if (length > 1 && FromFileSystemPath(UnescapedBytes(run)).Str() == run) {
            name.append(run);
        } else {
            for (char c : run)
                name += c == '%' ? std::string("%25") : std::string(1, c);
        }
        i += length;
    }
    return CString(std::move(name));
}

} // namespace

CString MakeFavoritesFileName(const CString& title, const char* suffix)
{
    CString name = SanitizeFileName(title, InvalidShellFileNameChars);
    // Runs after sanitizing, so "" becomes "_" and ".." becomes "_..", and those names are no
    // longer the folder itself or its parent.
    if (name.IsEmpty() || name == "." || name == "..")
        name = "_" + name;
    return FitFileName(NameOfTitle(name), suffix);
}

CString FavoritesTitleFromName(const CString& name)
{
    // The platform writes a '%' of a name "%25" where it would read as an
    // escape; a title holds it as it is.
    CString title = name;
    // "100%25" becomes "100%"; other escapes such as "%C3%A9" stay in the title as they are.
    title.Replace("%25", "%");
    return title;
}

void ApplyMenuOrder(CQbObject* folder, const CString& relativePath, CIEFavorites& favorites)
{
    CQbObjectVector* children = folder->GetChildren();
    if (!children)
        return;
    // A later entry of one name overrides an earlier one.
    std::unordered_map<std::string, std::int32_t> positions;
    for (const auto& [name, position] : favorites.GetMenuOrder(relativePath))
        positions[name.Str()] = position;
    // Children without a stored position get INT_MAX, and the stable sort keeps them after the
    // listed ones in their current order. With positions b:0 and a:1, the children a, b, c become
    // b, a, c.
    std::vector<std::pair<std::int32_t, CQbObject*>> keyed;
    keyed.reserve(children->size());
    for (CQbObject* child : *children) {
        const auto found = positions.find(child->GetTitle().Str());
        keyed.emplace_back(found != positions.end() ? found->second : INT_MAX, child);
    }
    std::stable_sort(
        keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    CQbObjectVector sorted;
    sorted.reserve(keyed.size());
    for (const auto& entry : keyed)
        sorted.push_back(entry.second);
    folder->ReorderChildren(sorted);
    for (CQbObject* child : *children) {
        // An object without a children vector is not a folder, so the walk goes no deeper there.
        if (!child->GetChildren())
            continue;
        // The path below Favorites joins the titles with kPathSeparator, the form GetMenuOrder is
        // asked with.
        CString childPath = relativePath;
        if (!childPath.IsEmpty())
            childPath += kPathSeparator;
        childPath += child->GetTitle();
        ApplyMenuOrder(child, childPath, favorites);
    }
}

CFavoritesConv::CFavoritesConv() = default;

CFavoritesConv::~CFavoritesConv()
{
    DeleteImportedRoot();
}

void CFavoritesConv::DeleteImportedRoot()
{
    if (!m_root)
        return;
    // Frees the whole previous tree. Resetting to null keeps the destructor and the next import
    // from freeing it again.
    DeleteDescendants(m_root);
    delete m_root;
    m_root = nullptr;
}

void CFavoritesConv::Start(int count)
{
    // Step reports the position before advancing, so the first object is reported at 0.
    m_count = 0;
    if (m_listener)
        m_listener->OnStart(count);
}

void CFavoritesConv::Step(const CString& text)
{
    if (m_listener)
        m_listener->OnProgress(text, m_count);
    ++m_count;
}

void CFavoritesConv::End()
{
    if (m_listener)
        m_listener->OnEnd();
}

void CFavoritesConv::AddListener(CConvertListener* listener)
{
    m_listener = listener;
}

void CFavoritesConv::RemoveListener(CConvertListener* /*listener*/)
{
    // Ignores which listener is named and clears whichever one is set.
    m_listener = nullptr;
}

CString CFavoritesConv::SelectImportSource(const CString& current)
{
    // With no earlier choice, browsing starts in the Favorites folder.
    const CString start = current.IsEmpty() ? CIEFavorites::GetFavoritesPath() : current;
    const CString answer = BrowseForFolder(start);
    if (answer.IsEmpty())
        throw CPluginError(PLUGIN_CANCEL);
    return answer;
}

CString CFavoritesConv::SelectExportTarget(const CString& current)
{
    const CString start = current.IsEmpty() ? CString(".") : current;
    for (;;) {
        // Each round starts from the same folder. Yes accepts a folder that is not empty, No
        // browses again, and Cancel or any other answer cancels the run.
        const CString answer = BrowseForFolder(start);
        if (answer.IsEmpty())
            throw CPluginError(PLUGIN_CANCEL);
        if (IsFolderEmpty(answer))
            return answer;
        switch (MessageBox(nullptr, "空ディレクトリではないですがよろしいですか？",
            GetTranvekApp().GetAppName(), MB_YESNOCANCEL)) {
        case IDYES:
            return answer;
        case IDNO:
            continue;
        default:
            throw CPluginError(PLUGIN_CANCEL);
        }
    }
}

void CFavoritesConv::DoImport(const CString& path, CQbObject*& root)
{
    // Made first, so End reaches the listener even when listing or importing throws.
    CConvertDelegator delegator(this);
    // The count comes from a recursive listing, while Step runs only for objects actually made, so
    // the final position can stay below it.
    Start(static_cast<int>(ListFiles(path, "*.*", TRUE).size()));
    // If ImportFolder then throws, m_root is already null and `root` is left as it was.
    DeleteImportedRoot();
    m_root = ImportFolder(path);
    root = m_root;
    const CString favorites = CIEFavorites::GetFavoritesPath();
    // Applied only when the chosen path equals the Favorites path as a string; any other folder
    // keeps listing order.
    if (!favorites.IsEmpty() && path == favorites) {
        CIEFavorites reader;
        ApplyMenuOrder(root, CString(), reader);
    }
}

CQbFolder* CFavoritesConv::ImportFolder(const CString& path)
{
    CString name = path;
    // Without the trailing backslash, GetFileNamePart yields the folder's own name.
    RemoveTrailingBackslash(name);
    auto* folder = new CQbFolder(FavoritesTitleFromName(GetFileNamePart(name)));
    // On any exception, the partly built folder and all its children are freed before rethrowing,
    // so no half tree escapes.
    try {
        for (const CString& entry : ListFiles(path, "*.*", FALSE)) {
            const DWORD attributes = GetFileAttributesA(entry);
            // Links are left alone like every other entry that is neither a
            // folder nor a file: a link to a folder above would never end.
            if (attributes == INVALID_FILE_ATTRIBUTES
                || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
                continue;
            CQbObject* child = nullptr;
            if (attributes & FILE_ATTRIBUTE_DIRECTORY)
                child = ImportFolder(entry + kPathSeparator);
            else if (attributes & FILE_ATTRIBUTE_ARCHIVE)
                child = ReadShortcut(entry);
            // Entries with neither attribute and shortcuts that cannot be read are skipped and get
            // no Step.
            if (!child)
                continue;
            folder->InsertChild(child, nullptr);
            Step(child->GetStatusText());
        }
    } catch (...) {
        DeleteDescendants(folder);
        delete folder;
        throw;
    }
    return folder;
}

CQbObject* CFavoritesConv::ReadShortcut(const CString& path)
{
    CString url;
    CString title;
    std::int32_t created = 0;
    std::int32_t modified = 0;
    if (!ReadInternetShortcutWithTimes(path, url, title, created, modified))
        return nullptr;
    // The comment is empty, and the file's creation and modification times are carried over.
    return new CQbURL(FavoritesTitleFromName(title), url, "", created, modified);
}

void CFavoritesConv::DoExport(const CString& path, CQbFolder* root)
{
    CConvertDelegator delegator(this);
    // Counts every descendant, matching ExportFolder's one Step per child at every depth.
    Start(static_cast<int>(GetDescendants(root).size()));
    CString folder = path;
    // The folder path ends with a separator, so names are appended directly.
    AddTrailingChar(folder, kPathSeparator);
    ExportFolder(folder, root);
}

void CFavoritesConv::ExportFolder(const CString& folderPath, const CQbObject* folder)
{
    for (const CQbObject* child : *folder->GetChildren()) {
        switch (child->GetType()) {
        case OBJECT_TYPE_FOLDER: {
            const CString childPath
                = folderPath + MakeFavoritesFileName(child->GetTitle(), "") + kPathSeparator;
            // Drops the trailing separator so that the folder itself is queried.
            RefuseLink(childPath.Left(childPath.GetLength() - 1));
            // An existing folder is reused, so its new contents are added beside what it already
            // holds.
            if (!FileExists(childPath) && !EnsureDirectory(childPath))
                throw CPluginError(PLUGIN_ERROR);
            ExportFolder(childPath, child);
            break;
        }
        case OBJECT_TYPE_URL: {
            const CString file = folderPath
                + MakeFavoritesFileName(child->GetTitle(), kShortcutExtension) + kShortcutExtension;
            RefuseLink(file);
            if (!WriteInternetShortcut(file, child->GetURL()))
                throw CPluginError(PLUGIN_ERROR);
            break;
        }
        default:
            break;
        }
        // Runs for every child, after a folder's whole subtree and also for types that write
        // nothing.
        Step(child->GetStatusText());
    }
}
