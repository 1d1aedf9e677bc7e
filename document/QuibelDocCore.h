// The core of the editor's document: one tree of nodes under a root folder,
// kept consistent by its entry-ID pool, its alias register and the
// importance scores, and followed by its listeners. The commands change the
// tree and then call the primitives here; the document itself (edit
// operations, runs, persistence) builds on this class.
#pragma once

#include "document/DocumentListener.h"
#include "model/QbDoc.h"
#include "model/TreeState.h"
#include "platform/afx/Document.h"

#include <memory>
#include <vector>

class CLinkManager;
class CObjectIdPool;
class CQbCommandManager;
class CQbScoreCalculator;

class CQuibelDocCore : public CDocument, public CQbDoc
{
public:
    CQuibelDocCore();
    // Empties the cut/copy buffer when it holds this document's nodes,
    // deletes the undo history (and the removed nodes it kept), then the tree.
    ~CQuibelDocCore() override;

    // A listener added twice is called twice; removing it removes both.
    void AddDocumentListener(CDocumentListener* listener);
    void RemoveDocumentListener(CDocumentListener* listener);
    CObjectIdPool* GetIdPool() const { return idPool.get(); }
    CTreeState GetTreeState() const { return treeState; }
    // The document's undo history, made on first use.
    CQbCommandManager* GetCommandManager();

    // Installs the document's tree, once, after a load or for a new
    // document: the aliases are resolved and registered, the IDs reserved,
    // the scores computed. Every node ends with an ID of its own: a node
    // without one, and each later holder of an ID used twice, takes the
    // lowest free ID.
    void SetRoot(CQbObject* newRoot, const CTreeState& state);

    // What a command calls after it changed the tree (and marked the
    // document modified).
    // The nodes entered the tree: numbered, scored, their aliases resolved,
    // then the listeners are told, and of the aliases that came back to
    // life.
    void InsertObjects(const CQbObjectVector& nodes);
    // The nodes left the tree (they are not deleted here); aliases of them
    // break.
    void RemoveObjects(const CQbObjectVector& parents, const CQbObjectVector& nodes);
    // The node and every alias of its target are redrawn.
    void NotifyObjectChanged(CQbObject* node);
    void NotifyObjectsMoved(CQbObject* folder, const CQbObjectVector& nodes);
    void NotifyFolderSorted(CQbObject* folder);

    // The title carries " *" while the document is modified.
    void SetModifiedFlag(BOOL modified = TRUE) override;
    // The question names an untitled document by its title without that
    // mark.
    BOOL SaveModified() override;

    CQbObject* GetRoot() const override { return root; }
    CLinkManager* GetLinkManager() const override { return linkManager.get(); }

protected:
    template <typename Call> void ForEachListener(Call call)
    {
        // By index: a listener may remove itself while it is told.
        for (std::size_t i = 0; i < listeners.size(); ++i)
            call(listeners[i]);
    }

    CQbObject* root = nullptr;
    std::vector<CDocumentListener*> listeners;
    std::unique_ptr<CLinkManager> linkManager;
    std::unique_ptr<CObjectIdPool> idPool;
    std::unique_ptr<CQbScoreCalculator> scoreCalculator;
    CTreeState treeState;

private:
    // Gives -1 to each node without a valid ID and to each later holder of
    // an ID; true when there was such a node.
    bool RepairLoadedIDs();
    // An inserted node that comes back with an ID (an undone removal) keeps
    // it only when no other node of the tree took that ID meanwhile (a save
    // renumbers the tree); the pool learns the IDs it keeps. True when an
    // inserted node is left without an ID.
    bool RepairInsertedIDs(const CQbObjectVector& nodes);
};

// Rebuilds the document's ID pool from its tree when it leaves scope, also
// when an error ends the scope: work that renumbers the whole tree (a
// renumbering save, an export) starts changing the IDs at once, and new
// nodes must not be given IDs that the tree now uses. Inactive for no
// document.
class CIdPoolRebuild
{
public:
    explicit CIdPoolRebuild(CQuibelDocCore* document)
        : document(document)
    {
    }
    ~CIdPoolRebuild();
    CIdPoolRebuild(const CIdPoolRebuild&) = delete;
    CIdPoolRebuild& operator=(const CIdPoolRebuild&) = delete;

private:
    CQuibelDocCore* document;
};
