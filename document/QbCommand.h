// A command over nodes of one document: it changes the tree through the
// node model, then tells the document, which keeps its IDs, aliases and
// listeners current. Nodes it takes out of the tree stay alive for an undo;
// the undo histories delete them once no command needs them.
#pragma once

#include "document/Command.h"
#include "model/ObjectPosition.h"
#include "model/QbObject.h"

#include <algorithm>
#include <vector>

class CQuibelDocCore;

using CObjectPositionVector = std::vector<CObjectPosition>;

class CQbCommand : public CAbstractCommand
{
public:
    // Siblings of one parent are kept in their order in that parent, so a
    // command works from the top of a folder down; other lists keep the
    // caller's order.
    CQbCommand(CQuibelDocCore* document, const CQbObjectVector& objects);

    // A non-empty list of nodes of one parent (no parent counts as one).
    BOOL CanExecute() override;
    BOOL CanUndo() override;
    BOOL CanRedo() override;
    CString GetName() const override;
    // The name of the edit shown with Undo and Redo.
    virtual CString GetCommandName() const;
    virtual BOOL HasObject(const CQbObject* node) const;

    // The document's root; null without a document.
    CQbObject* GetRoot() const;
    // The listed nodes that are out of the tree (not the root): removed, or
    // inserted and undone.
    CQbObjectVector GetDetachedObjects() const;
    // Where each listed node stands now, in list order.
    CObjectPositionVector MakePositions() const;

    const CQbObjectVector& GetObjects() const { return objects; }
    CQuibelDocCore* GetDocument() const { return document; }

protected:
    // The base Redo, then the command's own Execute; its refusal becomes a
    // redo error with the same text.
    void RedoByExecuting();
    // Inserts the parentless nodes into the folder before `before` (at the
    // end when that is null or not a child) and tells the document; throws
    // CCommandExecuteError with `failure` when the folder takes no children
    // or a node already has a parent.
    void InsertInto(CQbObject* folder, CQbObject* before, const CString& failure);
    // Records the positions, takes the nodes out of the tree and tells the
    // document; throws CCommandExecuteError with `failure` when a node is not
    // in its parent's list.
    void Detach(CObjectPositionVector& positions, const CString& failure);
    // Puts the nodes back from the last position to the first (so a
    // recorded neighbour that was taken out too is back first) and tells the
    // document. On a failure the nodes restored so far stay and the document
    // hears of them before CCommandUndoError is thrown.
    void Restore(CObjectPositionVector& positions);
    // Puts the nodes back from the last position to the first, answering
    // them in their former order in `done`; false at the first node that
    // cannot go back (the nodes after it stay back). Nodes that stood side by
    // side in one parent, each followed by the next, first try to go back as
    // one block before the last one's neighbour: the same result as one at a
    // time, but a long child list is shifted once instead of once per node.
    // `put` takes the nodes, their parent and the neighbour; true when done.
    template <typename Put>
    static bool PutBack(const CObjectPositionVector& positions, CQbObjectVector& done, Put put);

    CQbObjectVector objects;
    CQuibelDocCore* document;
};

template <typename Put>
bool CQbCommand::PutBack(const CObjectPositionVector& positions, CQbObjectVector& done, Put put)
{
    done.clear();
    bool failed = false;
    for (std::size_t end = positions.size(); end > 0 && !failed;) {
        std::size_t begin = end - 1;
        while (begin > 0 && positions[begin - 1].m_pParent == positions[begin].m_pParent
            && positions[begin - 1].m_pBros == positions[begin].m_pObject)
            --begin;
        CQbObject* parent = positions[end - 1].m_pParent;
        CQbObjectVector block;
        for (std::size_t i = begin; i < end; ++i)
            block.push_back(positions[i].m_pObject);
        if (block.size() > 1 && put(block, parent, positions[end - 1].m_pBros)) {
            done.insert(done.end(), block.rbegin(), block.rend());
        } else {
            for (std::size_t i = end; i-- > begin;) {
                CQbObject* node = positions[i].m_pObject;
                if (!put(CQbObjectVector {node}, parent, positions[i].m_pBros)) {
                    failed = true;
                    break;
                }
                done.push_back(node);
            }
        }
        end = begin;
    }
    std::reverse(done.begin(), done.end());
    return !failed;
}
