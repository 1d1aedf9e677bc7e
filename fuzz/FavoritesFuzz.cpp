// Internet-shortcut files and the Favorites import that reads a folder of
// them: files of any name and content are imported, each shortcut that
// reads becomes one favorite with its URL and a title from its name, every
// text whole code page 932; exported again and imported, the same
// favorites come back.
#include "Tranvek/favorites/FavoritesConv.h"
#include "Tranvek/plugin/PluginError.h"
#include "foundation/InternetShortcut.h"
#include "model/QbFolder.h"
#include "platform/text/CodePage.h"
#include "support/FuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Opens the converter's own steps to the target.
class CFuzzFavorites : public CFavoritesConv
{
public:
    using CFavoritesConv::DoExport;
    using CFavoritesConv::DoImport;
};

// The URLs of an imported folder's favorites, sorted. Their titles come
// from file names, which an export makes names the Favorites folder can
// hold, so they may come back otherwise.
std::vector<std::string> Favorites(const CQbObject* folder)
{
    std::vector<std::string> lines;
    if (const CQbObjectVector* children = folder->GetChildren()) {
        for (const CQbObject* child : *children) {
            for (const CString& text : {child->GetTitle(), child->GetURL()}) {
                if (fuzz::FirstNonCp932(text.Str()) != std::string::npos
                    || text.Str().find('\0') != std::string::npos)
                    fuzz::Fail("an imported favorite's texts are whole code page 932", text.Str());
            }
            if (!child->GetChildren())
                lines.push_back(child->GetURL().Str());
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string Folder(const std::string& name)
{
    const std::string path = fuzz::RunFolder() + "/tmp/" + name;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    std::filesystem::create_directories(path);
    return path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::PrepareProcess();
    return 0;
}

// Files separated by the bytes FF FF, each its name (on disk), FF FE and its
// content.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string source = Folder("favorites");
    std::vector<std::pair<std::string, std::string>> files;
    while (!rest.empty() && files.size() < 6) {
        const std::size_t end = rest.find("\xFF\xFF");
        std::string_view record = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        const std::size_t split = record.find("\xFF\xFE");
        std::string name(record.substr(0, std::min<std::size_t>(split, 120)));
        std::replace(name.begin(), name.end(), '/', '_');
        std::replace(name.begin(), name.end(), '\0', '_');
        if (name.empty() || name == "." || name == "..")
            continue;
        const std::string content(
            split == std::string_view::npos ? std::string_view() : record.substr(split + 2));
        std::ofstream(source + "/" + name, std::ios::binary) << content;
        files.emplace_back(name, content);
    }

    // Each shortcut as the drop and the import read it.
    std::vector<std::string> expected;
    for (const auto& [name, content] : files) {
        const CString path = FromFileSystemPath(source + "/" + name);
        CString url;
        CString title;
        const BOOL read = ReadInternetShortcut(path, url, title);
        if (!url.IsEmpty() && url.Str().find_first_of("\r\n") != std::string::npos)
            fuzz::Fail("a shortcut's URL holds no line break", url.Str());
        if (!read)
            continue;
        // Written again, the URL reads back.
        const CString copy = FromFileSystemPath(fuzz::RunFolder() + "/tmp/copy.url");
        CString again;
        if (!WriteInternetShortcut(copy, url) || !ReadInternetShortcutUrl(copy, again)
            || again != url)
            fuzz::Fail("a shortcut written from a URL read reads back", url.Str());
    }

    CFuzzFavorites converter;
    CQbObject* root = nullptr;
    converter.DoImport(FromFileSystemPath(source + "/"), root);
    if (!root)
        fuzz::Fail("a folder of shortcuts is imported");
    const std::vector<std::string> imported = Favorites(root);
    const std::string target = Folder("exported");
    try {
        converter.DoExport(FromFileSystemPath(target + "/"), static_cast<CQbFolder*>(root));
    } catch (const CPluginError&) {
        fuzz::Fail("imported favorites are exported");
    }
    CFuzzFavorites again;
    CQbObject* back = nullptr;
    again.DoImport(FromFileSystemPath(target + "/"), back);
    if (!back || Favorites(back) != imported) {
        std::string shown;
        for (const std::string& line : imported)
            shown += line + "\n";
        fuzz::Fail("exported favorites import as they were", shown);
    }
    return 0;
}
