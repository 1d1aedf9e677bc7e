// What the benchmarks share: the large collection they measure, a folder
// of their own for files, and the archive data file of a tree.
#pragma once

#include "model/ObjectIdPool.h"
#include "model/QbArchiveStream.h"
#include "model/QbFileData.h"
#include "model/QbFolder.h"
#include "model/QbURL.h"
#include "platform/CArchive.h"
#include "platform/CFile.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

constexpr int kTopFolders = 40;
constexpr int kFoldersPerTop = 49;
constexpr int kFolders = kTopFolders + kTopFolders * kFoldersPerTop; // 2,000
constexpr int kFavorites = 100000;

// 100,000 favorites in 2,000 folders (40 top folders of 49 folders each),
// with what a collection that has seen link checks carries: Japanese titles,
// addresses, dates, visits and, for some, a comment and the last check's
// result. Numbered from 0.
inline CQbObject* BuildLargeTree()
{
    auto* root = new CQbFolder("ブックマーク", "", "", 1200000000, 1200000000);
    std::vector<CQbObject*> folders;
    for (int top = 0; top < kTopFolders; ++top) {
        auto* folder = new CQbFolder(
            "分類 " + std::to_string(top), "", "", 1200000000 + top, 1200000000 + top);
        root->InsertChild(folder, nullptr);
        folders.push_back(folder);
        for (int sub = 0; sub < kFoldersPerTop; ++sub) {
            auto* child
                = new CQbFolder("フォルダ " + std::to_string(top) + "-" + std::to_string(sub), "",
                    "", 1200000000 + sub, 1200000000 + sub);
            folder->InsertChild(child, nullptr);
            folders.push_back(child);
        }
    }
    for (int i = 0; i < kFavorites; ++i) {
        const std::string n = std::to_string(i);
        auto* favorite = new CQbURL("ページの題名 " + n + " - サイト名",
            "https://www.example" + std::to_string(i % 997) + ".co.jp/path/to/page" + n + ".html",
            i % 5 == 0 ? CString("覚え書き " + n) : CString(), 1300000000 + i, 1300000500 + i,
            i % 3 == 0 ? 1400000000 + i : 0, 1500000000 + i, i % 40);
        if (i % 3 == 0) {
            favorite->SetCheckCode(200);
            favorite->SetCheckSize(10000 + i);
            favorite->SetCheckMessage("OK");
        }
        folders[static_cast<std::size_t>(i) % folders.size()]->InsertChild(favorite, nullptr);
    }
    RenumberIDs(root);
    return root;
}

inline void DeleteTree(CQbObject* root)
{
    DeleteDescendants(root);
    delete root;
}

// A new folder below $TMPDIR (or /tmp); the caller removes it.
inline std::string MakeFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/quibel-bench-XXXXXX";
    if (!mkdtemp(&folder[0]))
        std::abort();
    return folder;
}

// The tree as an archive data file.
inline void WriteQbd(const std::string& path, CQbObject* root, const CTreeState& state)
{
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive archive(&file, CArchive::store);
    CQbArchiveStream stream(archive);
    CQbFileData data({root}, state);
    data.Save(stream);
    stream.Close();
    file.Close();
}

} // namespace bench
