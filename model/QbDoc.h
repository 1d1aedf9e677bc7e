// The document's editing operations as the other parts see them. Each edit
// runs as an undoable command and reports its own failures, so the edit
// operations return nothing.
#pragma once

#include "model/QbObject.h"
#include "platform/WinTypes.h"

class CLinkManager;
class CObjectSelection;
class CQbObjectColumnComparator;
struct ChangeStateOptions;

class CQbDoc
{
public:
    virtual ~CQbDoc() = default;
    virtual void Remove(const CQbObjectVector& nodes) = 0;
    // `place`: the folder to insert into and, as its first object, the child
    // before which the nodes go (none: at the end). A non-zero `convert`
    // turns new favorites whose address the document already holds into
    // aliases of the existing ones: the favorites are deleted and `nodes`
    // then lists the aliases in their places, so that the caller always
    // holds the nodes that were inserted (or, when the insert was refused,
    // the parentless nodes that remain its own).
    virtual void Insert(CQbObjectVector& nodes, const CObjectSelection& place, BOOL convert) = 0;
    // From another document the nodes are copied in and removed there.
    virtual void Move(CQbDoc* source, const CQbObjectVector& nodes, const CObjectSelection& place)
        = 0;
    // Changes the target of `node` to the attributes of `modified`, which
    // the document owns from then on.
    virtual void Modify(CQbObject* node, CQbObject* modified) = 0;
    virtual void Browse(const CQbObjectVector& nodes, BOOL useCheckURL) = 0;
    virtual void Sort(CQbObject* folder, const CQbObjectColumnComparator& comparator) = 0;
    virtual void NotifyRefresh(CQbObject* folder) = 0;
    virtual void ObjectsChanged(const CQbObjectVector& nodes, const ChangeStateOptions& options)
        = 0;
    virtual CQbObject* GetRoot() const = 0;
    virtual CLinkManager* GetLinkManager() const = 0;
};
