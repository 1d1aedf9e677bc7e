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

// The titles of the root's children in a data file, each followed by its
// own children's as "Parent/Child"; empty when the file does not open.
inline std::vector<std::string> Outline(const std::string& path)
{
    CQuibelDoc document;
    document.m_bAutoDelete = FALSE;
    std::vector<std::string> lines;
    if (!document.OnOpenDocument(path.c_str()) || !document.GetRoot())
        return lines;
    for (CQbObject* node : *document.GetRoot()->GetChildren()) {
        const std::string title = node->GetTitle().GetString();
        lines.push_back(title);
        if (node->GetChildren()) {
            for (CQbObject* child : *node->GetChildren())
                lines.push_back(title + "/" + child->GetTitle().GetString());
        }
    }
    return lines;
}

} // namespace testshell
