// Data files for the tests that start the editor: a root holding folders of
// the given titles, with one of them stored as the tree's selected folder so
// that the editor opens on it.
#pragma once

#include "document/QuibelDoc.h"
#include "model/ObjectSelection.h"
#include "model/QbFolder.h"
#include "model/TreeState.h"

#include <string>
#include <vector>

namespace testshell {

inline bool WriteDataFile(
    const std::string& path, const std::vector<std::string>& folders, std::size_t selected)
{
    CQuibelDoc document;
    document.m_bAutoDelete = FALSE;
    if (!document.OnNewDocument())
        return false;
    CQbObjectVector nodes;
    for (const std::string& title : folders)
        nodes.push_back(new CQbFolder(title.c_str()));
    CQbObjectVector inserted = nodes;
    document.Insert(inserted, CObjectSelection(document.GetRoot(), nullptr), FALSE);
    CTreeState state;
    state.SetSelectedFolder(selected < nodes.size() ? nodes[selected] : document.GetRoot());
    state.SetExpandedFolders({document.GetRoot()});
    document.SetRoot(document.GetRoot(), state);
    return document.OnSaveDocument(path.c_str()) != FALSE;
}

// The titles of the root's children in a data file; empty when it does not
// open.
inline std::vector<std::string> TopTitles(const std::string& path)
{
    CQuibelDoc document;
    document.m_bAutoDelete = FALSE;
    std::vector<std::string> titles;
    if (!document.OnOpenDocument(path.c_str()) || !document.GetRoot())
        return titles;
    for (CQbObject* node : *document.GetRoot()->GetChildren())
        titles.push_back(node->GetTitle().GetString());
    return titles;
}

} // namespace testshell
