// The register of a document's aliases. Removing a node breaks every alias
// that stands for it; putting it back (undo) repairs them. Data files keep
// only the original's ID, which ResolveLinks turns back into pointers.
#pragma once

#include "model/QbObject.h"
#include "platform/WinTypes.h"

#include <vector>

class CQbLink;

using CQbLinkVector = std::vector<CQbLink*>;

class CLinkManager
{
public:
    explicit CLinkManager(CQbObject* root);
    virtual ~CLinkManager();
    CLinkManager(const CLinkManager&) = delete;
    CLinkManager& operator=(const CLinkManager&) = delete;

    // Call when the nodes leave the tree: unlinks the registered aliases that
    // stand for them or their descendants (keeping the pointer, for an undo)
    // and unregisters the aliases among them. Answers the unlinked aliases.
    virtual CQbLinkVector ObjectsRemoved(const CQbObjectVector& nodes);
    // Call after the nodes entered the tree: registers the aliases among
    // them and their descendants (with `resolve`, each stays linked only when
    // its original is in the document) and relinks the registered aliases
    // that stand for the other nodes. Answers the relinked aliases.
    virtual CQbLinkVector ObjectsInserted(const CQbObjectVector& nodes, BOOL resolve);

    void SetRoot(CQbObject* root);
    CQbObject* GetRoot() const { return root; }
    // Resolves every alias under the root by its stored ID and registers
    // them all, in traversal order.
    void Rebuild();
    // The registered aliases aimed at the node's target, newest first.
    CQbLinkVector GetLinksTo(const CQbObject* node) const;
    const CQbLinkVector& GetLinks() const { return links; }

private:
    CQbObject* root;
    CQbLinkVector links;
};

// Aims every alias among the nodes and their descendants whose stored
// original ID is set at the first node with that ID that is no alias (none:
// the alias keeps its aim), then keeps each alias linked only when its
// original is one of those nodes (otherwise it has none).
void ResolveLinks(const CQbObjectVector& nodes);
void ResolveLinks(CQbObject* node);
// The aliases among the nodes and their descendants, in traversal order.
CQbLinkVector CollectLinks(const CQbObjectVector& nodes);
CQbLinkVector CollectLinks(CQbObject* node);
