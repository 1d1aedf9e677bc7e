/*
 * Base of the document's tree commands. The constructor puts sibling nodes into their folder's
 * order. MakePositions records each node's parent and following sibling, Detach then removes the
 * nodes, and Restore puts them back from those records. Each change marks the document modified
 * and reports the nodes that were moved; a failure throws a command error.
 */
#include "document/QbCommand.h"

#include "document/QuibelDocCore.h"
#include "model/NodeSet.h"
#include "model/TreeEditing.h"

#include <algorithm>
#include <memory>

namespace {

CQbObject* CommonParent(const CQbObjectVector& nodes, bool& shared)
{
    // An empty list counts as shared under a null parent, since all_of is true for no elements, so
    // callers check for emptiness or for the parent themselves.
    CQbObject* parent = nodes.empty() ? nullptr : nodes.front()->GetParent();
    shared = std::all_of(nodes.begin(), nodes.end(),
        [parent](const CQbObject* node) { return node->GetParent() == parent; });
    return parent;
}

// Where nodes stand in a parent's child list. A few nodes are searched for;
// for many the list is indexed once, since a search for each would make a
// large selection quadratic, and an index of a long list costs more than a
// few searches.
class CChildIndex
{
public:
    CChildIndex(const CQbObject* parent, std::size_t lookups)
        : children(parent ? parent->GetChildren() : nullptr)
    {
        // At most 16 lookups are searched directly; more lookups build an index once. For example,
        // 100 nodes in a folder of 1000 children cost one index of 1000 entries instead of up to
        // 100 scans.
        if (!children || lookups <= kSearchLimit)
            return;
        index.Reserve(children->size());
        for (std::size_t i = 0; i < children->size(); ++i)
            index.Emplace((*children)[i], i);
    }

    // -1 when the parent does not list the node.
    long IndexOf(const CQbObject* node) const
    {
        if (!children)
            return -1;
        if (index.Empty()) {
            auto found = std::find(children->begin(), children->end(), node);
            return found == children->end() ? -1 : static_cast<long>(found - children->begin());
        }
        const std::size_t* found = index.Find(node);
        return found ? static_cast<long>(*found) : -1;
    }

    // The child after the node; null when it is the last or not listed.
    CQbObject* NextOf(const CQbObject* node) const
    {
        const long at = IndexOf(node);
        // For example, a node at index 4 of 5 children is the last one and has no next sibling; an
        // unlisted node (-1) has none either.
        return at >= 0 && static_cast<std::size_t>(at) + 1 < children->size()
            ? (*children)[static_cast<std::size_t>(at) + 1]
            : nullptr;
    }

private:
    static constexpr std::size_t kSearchLimit = 16;
    const CQbObjectVector* children;
    CNodeMap<std::size_t> index;
};

} // namespace

CQbCommand::CQbCommand(CQuibelDocCore* document, const CQbObjectVector& objects)
    : objects(objects)
    , document(document)
{
    bool shared = false;
    const CQbObject* parent = CommonParent(this->objects, shared);
    // Fewer than two nodes, or nodes from different folders or from no folder, keep the caller's
    // order.
    if (!shared || !parent || this->objects.size() < 2)
        return;
    // Already in the folder's order, as a selection comes as a rule.
    if (const CQbObjectVector* children = parent->GetChildren();
        children && IsInListOrder(*children, this->objects))
        return;
    const CChildIndex index(parent, this->objects.size());
    // Each index is looked up once, not at every comparison.
    std::vector<std::pair<long, CQbObject*>> keyed;
    keyed.reserve(this->objects.size());
    for (CQbObject* node : this->objects)
        keyed.emplace_back(index.IndexOf(node), node);
    std::stable_sort(
        keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        this->objects[i] = keyed[i].second;
}

BOOL CQbCommand::CanExecute()
{
    bool shared = false;
    CommonParent(objects, shared);
    return !objects.empty() && shared;
}

BOOL CQbCommand::CanUndo()
{
    return CAbstractCommand::CanUndo() && !objects.empty();
}

BOOL CQbCommand::CanRedo()
{
    return CAbstractCommand::CanRedo() && !objects.empty();
}

CString CQbCommand::GetName() const
{
    return GetCommandName();
}

CString CQbCommand::GetCommandName() const
{
    return "CQbCommand";
}

BOOL CQbCommand::HasObject(const CQbObject* node) const
{
    return std::find(objects.begin(), objects.end(), node) != objects.end();
}

CQbObject* CQbCommand::GetRoot() const
{
    return document ? document->GetRoot() : nullptr;
}

CQbObjectVector CQbCommand::GetDetachedObjects() const
{
    const CQbObject* root = GetRoot();
    CQbObjectVector detached;
    for (CQbObject* node : objects) {
        if (!node->GetParent() && node != root)
            detached.push_back(node);
    }
    return detached;
}

CObjectPositionVector CQbCommand::MakePositions() const
{
    CObjectPositionVector positions;
    positions.reserve(objects.size());
    bool shared = false;
    CQbObject* parent = CommonParent(objects, shared);
    const CQbObjectVector* children = shared && parent ? parent->GetChildren() : nullptr;
    // For example, with folder B C D E and objects C E, one pass records C with next D, and E with
    // no next.
    if (children && IsInListOrder(*children, objects)) {
        // Siblings in their folder's order: one walk of the folder finds
        // what follows each.
        std::size_t next = 0;
        for (std::size_t i = 0; i < children->size() && next < objects.size(); ++i) {
            if ((*children)[i] != objects[next])
                continue;
            CObjectPosition position(nullptr);
            position.m_pObject = objects[next++];
            position.m_pParent = parent;
            position.m_pBros = i + 1 < children->size() ? (*children)[i + 1] : nullptr;
            positions.push_back(position);
        }
        return positions;
    }
    // Otherwise each node uses its own parent; the index is rebuilt only when the parent differs
    // from the previous node's, so nodes grouped by folder share one index.
    const CQbObject* indexed = nullptr;
    std::unique_ptr<CChildIndex> index;
    for (CQbObject* node : objects) {
        CObjectPosition position(nullptr);
        position.m_pObject = node;
        position.m_pParent = node->GetParent();
        if (!index || position.m_pParent != indexed) {
            indexed = position.m_pParent;
            index = std::make_unique<CChildIndex>(indexed, objects.size());
        }
        position.m_pBros = index->NextOf(node);
        positions.push_back(position);
    }
    return positions;
}

void CQbCommand::RedoByExecuting()
{
    // The base step is recorded first; an execute failure is rethrown as a redo error with the
    // same message.
    CAbstractCommand::Redo();
    try {
        Execute();
    } catch (const CCommandExecuteError& error) {
        throw CCommandRedoError(error.GetMessage());
    }
}

void CQbCommand::InsertInto(CQbObject* folder, CQbObject* before, const CString& failure)
{
    // The insert fails with the given text when there is no folder, when any node still has a
    // parent, or when the folder refuses.
    const bool free = std::none_of(
        objects.begin(), objects.end(), [](const CQbObject* node) { return node->GetParent(); });
    if (!folder || !free || !folder->InsertChildren(objects, before))
        throw CCommandExecuteError(failure);
    // The document is marked and told of the new nodes only after the tree change has succeeded.
    document->SetModifiedFlag(TRUE);
    document->InsertObjects(objects);
}

void CQbCommand::Detach(CObjectPositionVector& positions, const CString& failure)
{
    // Positions are taken before the detach, while parents and next siblings are still in place,
    // so that Restore can put each node back before the same sibling.
    positions = MakePositions();
    CQbObject* parent = objects.front()->GetParent();
    if (!DetachObjects(objects))
        throw CCommandExecuteError(failure);
    document->SetModifiedFlag(TRUE);
    document->RemoveObjects(CQbObjectVector {parent}, objects);
}

void CQbCommand::Restore(CObjectPositionVector& positions)
{
    // An empty record, whether Detach never filled it or an earlier Restore cleared it, makes the
    // undo fail.
    if (positions.empty())
        throw CCommandUndoError();
    CQbObjectVector restored;
    const bool complete = PutBack(positions, restored,
        [](const CQbObjectVector& nodes, CQbObject* parent, CQbObject* before) {
            return parent && parent->InsertChildren(nodes, before);
        });
    // Nodes that were put back are reported even when others failed, so the document matches its
    // tree before the error is thrown.
    if (!restored.empty()) {
        document->SetModifiedFlag(TRUE);
        document->InsertObjects(restored);
    }
    if (!complete)
        throw CCommandUndoError();
    // Clearing the record makes a second undo without a new detach fail rather than reuse old
    // positions.
    positions.clear();
}
