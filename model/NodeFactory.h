// New nodes of each kind with their default titles, a document's root, deep
// copies of node lists with their aliases re-aimed, and new aliases.
#pragma once

#include "model/QbObject.h"
#include "platform/WinTypes.h"

#include <cstdint>

class CQbDoc;

// The root folder of a new document.
constexpr const char ROOT_FOLDER_TITLE[] = "ブックマーク";

// A new node of type 1 (favorite), 2 (folder), 4 (separator) or 5 (virtual
// folder), added and modified now, titled `title` or, when that is empty,
// with the kind's default title; null for any other type. The caller owns it.
CQbObject* NewObjectOfType(
    std::int32_t type, const CString& title, const CString& url, std::int32_t method);
// A new folder titled "ブックマーク" with the ID 0.
CQbObject* CreateRootFolder();

// Deep copies of the nodes, without parents and IDs, in order. With
// `retarget`, an alias inside the copies that stands for a copied node is
// aimed at that node's copy; other aliases keep their targets.
CQbObjectVector CopyObjects(const CQbObjectVector& nodes, BOOL retarget);
// The copies for another document re-aim their aliases; within one
// document they keep them.
CQbObjectVector CopyObjects(
    const CQbObjectVector& nodes, const CQbDoc* source, const CQbDoc* target);
// One new unlinked alias per node, aimed at the node's target (an alias of
// an alias thus stands for the final node; an unlinked alias gives an alias
// without target).
CQbObjectVector MakeShortcuts(const CQbObjectVector& nodes);
