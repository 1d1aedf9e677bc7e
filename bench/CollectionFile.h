// The large collection of BenchSupport.h as an archive data file that the
// benchmarks of the windows open, and its opening as the editor opens a
// file: the floor those benchmarks measure against.
#pragma once

#include "BenchSupport.h"
#include "document/QuibelDoc.h"

#include <memory>
#include <string>
#include <unistd.h>

namespace bench {

// Written when made, in a folder of its own; removed with it. `gathered`
// as for BuildLargeTree.
class CCollectionFile
{
public:
    CCollectionFile(const char* name, int gathered)
        : folder(MakeFolder())
        , path(folder + "/" + name)
    {
        CQbObject* root = BuildLargeTree(gathered);
        WriteQbd(path, root, CTreeState());
        DeleteTree(root);
    }
    ~CCollectionFile()
    {
        unlink(path.c_str());
        rmdir(folder.c_str());
    }
    CCollectionFile(const CCollectionFile&) = delete;
    CCollectionFile& operator=(const CCollectionFile&) = delete;

    const std::string folder;
    const std::string path;
};

// The data file read into a new document.
inline std::unique_ptr<CQuibelDoc> OpenDocumentFile(const std::string& path)
{
    auto document = std::make_unique<CQuibelDoc>();
    document->m_bAutoDelete = FALSE;
    CFile file(path.c_str(), CFile::modeRead);
    CArchive archive(&file, CArchive::load);
    document->Serialize(archive);
    return document;
}

} // namespace bench
