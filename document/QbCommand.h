// A command over nodes of one document: it changes the tree through the
// node model, then tells the document, which keeps its IDs, aliases and
// listeners current. Nodes it takes out of the tree stay alive for an undo;
// the undo histories delete them once no command needs them.
#pragma once

#include "document/Command.h"
#include "model/ObjectPosition.h"
#include "model/QbObject.h"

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

    CQbObjectVector objects;
    CQuibelDocCore* document;
};
