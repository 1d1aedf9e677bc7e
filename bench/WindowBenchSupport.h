// What the benchmarks of the editor's windows share: the large collection
// of BenchSupport.h as an archive data file, its opening as the editor opens
// a file (the floor they measure against), and a run with offscreen widgets.
#pragma once

#include "BenchSupport.h"
#include "document/QuibelDoc.h"
#include "resources/QuibelResources.h"

#include <QApplication>

#include <clocale>
#include <cstdlib>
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

// Runs the registered benchmarks with widgets that need no display, as the
// tests make them, and the program's resources.
inline int RunWithWidgets(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    // Qt adopts the user's locale; the program's C library never does.
    std::setlocale(LC_ALL, "C");
    RegisterQuibelResources();
    return RunBenchmarks(argc, argv);
}

} // namespace bench
