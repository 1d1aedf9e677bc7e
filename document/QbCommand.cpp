#include "document/QbCommand.h"

#include "document/QuibelDocCore.h"
#include "model/TreeEditing.h"

#include <algorithm>
#include <unordered_map>

namespace {

CQbObject* CommonParent(const CQbObjectVector& nodes, bool& shared)
{
    CQbObject* parent = nodes.empty() ? nullptr : nodes.front()->GetParent();
    shared = std::all_of(nodes.begin(), nodes.end(),
        [parent](const CQbObject* node) { return node->GetParent() == parent; });
    return parent;
}

// Each child's index in the parent, from one pass over its list (GetIndex
// of every node would search the list each time).
std::unordered_map<const CQbObject*, std::size_t> IndexChildren(const CQbObject* parent)
{
    std::unordered_map<const CQbObject*, std::size_t> index;
    if (const CQbObjectVector* children = parent ? parent->GetChildren() : nullptr) {
        for (std::size_t i = 0; i < children->size(); ++i)
            index.emplace((*children)[i], i);
    }
    return index;
}

} // namespace

CQbCommand::CQbCommand(CQuibelDocCore* document, const CQbObjectVector& objects)
    : objects(objects)
    , document(document)
{
    bool shared = false;
    const CQbObject* parent = CommonParent(this->objects, shared);
    if (!shared || !parent)
        return;
    const auto index = IndexChildren(parent);
    auto indexOf = [&index](const CQbObject* node) {
        auto found = index.find(node);
        return found == index.end() ? -1 : static_cast<long>(found->second);
    };
    std::stable_sort(this->objects.begin(), this->objects.end(),
        [&indexOf](const CQbObject* a, const CQbObject* b) { return indexOf(a) < indexOf(b); });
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
    const CQbObject* indexed = nullptr;
    std::unordered_map<const CQbObject*, std::size_t> index;
    for (CQbObject* node : objects) {
        CObjectPosition position(nullptr);
        position.m_pObject = node;
        position.m_pParent = node->GetParent();
        if (position.m_pParent != indexed) {
            indexed = position.m_pParent;
            index = IndexChildren(indexed);
        }
        auto found = index.find(node);
        const CQbObjectVector* children = indexed ? indexed->GetChildren() : nullptr;
        if (children && found != index.end() && found->second + 1 < children->size())
            position.m_pBros = (*children)[found->second + 1];
        positions.push_back(position);
    }
    return positions;
}

void CQbCommand::RedoByExecuting()
{
    CAbstractCommand::Redo();
    try {
        Execute();
    } catch (const CCommandExecuteError& error) {
        throw CCommandRedoError(error.GetMessage());
    }
}

void CQbCommand::InsertInto(CQbObject* folder, CQbObject* before, const CString& failure)
{
    const bool free = std::none_of(
        objects.begin(), objects.end(), [](const CQbObject* node) { return node->GetParent(); });
    if (!folder || !free || !folder->InsertChildren(objects, before))
        throw CCommandExecuteError(failure);
    document->SetModifiedFlag(TRUE);
    document->InsertObjects(objects);
}

void CQbCommand::Detach(CObjectPositionVector& positions, const CString& failure)
{
    positions = MakePositions();
    CQbObject* parent = objects.front()->GetParent();
    if (!DetachObjects(objects))
        throw CCommandExecuteError(failure);
    document->SetModifiedFlag(TRUE);
    document->RemoveObjects(CQbObjectVector {parent}, objects);
}

void CQbCommand::Restore(CObjectPositionVector& positions)
{
    if (positions.empty())
        throw CCommandUndoError();
    CQbObjectVector restored;
    bool failed = false;
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
        CQbObject* parent = it->m_pParent;
        CQbObject* node = it->m_pObject;
        if (!parent || !parent->GetChildren() || node->GetParent()
            || !parent->InsertChild(node, it->m_pBros)) {
            failed = true;
            break;
        }
        restored.push_back(node);
    }
    std::reverse(restored.begin(), restored.end());
    if (!restored.empty()) {
        document->SetModifiedFlag(TRUE);
        document->InsertObjects(restored);
    }
    if (failed)
        throw CCommandUndoError();
    positions.clear();
}
