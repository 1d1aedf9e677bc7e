#include "document/QbCommandManager.h"

#include "document/ObjectClipboard.h"
#include "document/QbCommand.h"
#include "document/QuibelDocCore.h"
#include "foundation/AppPaths.h"
#include "foundation/QuibelConfig.h"
#include "model/LinkManager.h"
#include "model/NodeLists.h"
#include "model/NodeSet.h"
#include "model/QbLink.h"
#include "model/RunActivity.h"
#include "model/TreeEditing.h"

#include <algorithm>
#include <map>

namespace {

// The histories of the open documents, and the removed nodes whose deletion
// waits for the end of a run.
class CRegistry : public CRunEndListener
{
public:
    CRegistry() { AddRunEndListener(this); }
    ~CRegistry() override { RemoveRunEndListener(this); }
    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    void OnRunsEnded() override;

    // Owned; ordered by address, the order in which the exit removes them.
    std::map<CQuibelDocCore*, CQbCommandManager*> managers;
    CQbObjectVector waiting;
    // Removed nodes that no command lists any more but that stay for a
    // command over a node below them, with the document they left (null
    // once it is closed). They are looked at again whenever a command goes.
    std::vector<std::pair<CQbObject*, CQuibelDocCore*>> kept;
    // The document whose history is being deleted with it.
    const CQuibelDocCore* closing = nullptr;
};

CRegistry& Registry()
{
    static CRegistry registry;
    return registry;
}

template <typename Visit> void ForEachListedObject(const CCommand* command, Visit visit)
{
    if (const CQbCommand* qb = dynamic_cast<const CQbCommand*>(command)) {
        for (CQbObject* node : qb->GetObjects())
            visit(node);
    }
}

// The commands of every history, and the ones being added.
template <typename Visit> void ForEachHeldCommand(Visit visit)
{
    for (const auto& entry : Registry().managers) {
        const CQbCommandManager* manager = entry.second;
        for (int i = 0; i < manager->GetCount(); ++i)
            visit(manager->GetCommand(i));
        if (const CCommand* adding = manager->GetAddingCommand())
            visit(adding);
    }
}

// The candidates that some command still needs: it lists the candidate or
// a node below it. Each listed node's ancestors are looked at once; a
// listed candidate itself, the usual case, is settled at once.
CNodeSet FindNeeded(const CQbObjectVector& candidates)
{
    const CNodeSet wanted(candidates.begin(), candidates.end());
    CNodeMap<const CQbObject*> candidateAbove;
    // Sized for all at once: a redone command's nodes, discarded by the next
    // command over the same nodes, are all needed, and a table grown by
    // doubling to 100,000 of them made and zeroed each size on the way.
    CNodeSet needed(candidates.size());
    std::vector<const CQbObject*> path;
    auto visit = [&](const CQbObject* node) {
        if (wanted.Contains(node)) {
            needed.Insert(node);
            return;
        }
        path.clear();
        const CQbObject* found = nullptr;
        for (const CQbObject* p = node->GetParent(); p; p = p->GetParent()) {
            if (const CQbObject* const* known = candidateAbove.Find(p)) {
                found = *known;
                break;
            }
            path.push_back(p);
            if (wanted.Contains(p)) {
                found = p;
                break;
            }
        }
        for (const CQbObject* p : path)
            candidateAbove.Emplace(p, found);
        if (found)
            needed.Insert(found);
    };
    ForEachHeldCommand([&](const CCommand* command) { ForEachListedObject(command, visit); });
    return needed;
}

// The buffer never keeps a node, or a part of one, that is deleted. Other
// nodes of a cut lose their cut look with it. The ancestors of each
// buffered and each deleted node are looked at once, however many there are
// of either.
void ReleaseFromBuffer(const CQbObjectVector& objects)
{
    CObjectClipboard& buffer = CObjectClipboard::Instance();
    const CQbObjectVector& held = buffer.GetObjects();
    if (held.empty() || objects.empty())
        return;
    const CNodeSet deleted(objects.begin(), objects.end());
    auto related = [&] {
        for (const CQbObject* node : held) {
            if (deleted.Contains(node))
                return true;
            for (const CQbObject* p = node->GetParent(); p; p = p->GetParent()) {
                if (deleted.Contains(p))
                    return true;
            }
        }
        for (const CQbObject* object : objects) {
            for (const CQbObject* p = object->GetParent(); p; p = p->GetParent()) {
                if (p->GetChildren() && buffer.HoldsObject(p))
                    return true;
            }
        }
        return false;
    };
    if (related()) {
        buffer.ClearCutMark();
        buffer.Clear();
    }
}

// Aliases keep the node they stand for while it is out of the tree, so that
// an undo can bring the link back. Once the node is deleted they must forget
// it: a node made later at the same address would otherwise be taken for it.
// Such aliases are in the document's register, in the subtrees that its
// history keeps out of the tree, and in the removed folders kept for a
// command over a node inside them.
void ForgetDeletedOriginals(const CQbObjectVector& deleted, CQuibelDocCore* document)
{
    CRegistry& registry = Registry();
    if (!document || document == registry.closing)
        return;
    const CQbObjectVector gone = AppendWithDescendants(deleted);
    const CNodeSet goneSet(gone.begin(), gone.end());
    auto forget = [&goneSet](CQbObject* node) {
        CQbLink* link = dynamic_cast<CQbLink*>(node);
        if (link && goneSet.Contains(link->GetOriginal()) && !goneSet.Contains(link)) {
            link->SetLinked(false);
            link->SetOriginal(nullptr);
        }
    };
    if (CLinkManager* links = document->GetLinkManager()) {
        for (CQbLink* link : links->GetLinks())
            forget(link);
    }
    CQbObjectVector kept;
    for (const auto& [node, owner] : registry.kept) {
        if (owner == document)
            kept.push_back(node);
    }
    auto collect = [&kept](const CCommand* command) {
        if (const CQbCommand* qb = dynamic_cast<const CQbCommand*>(command)) {
            const CQbObjectVector detached = qb->GetDetachedObjects();
            kept.insert(kept.end(), detached.begin(), detached.end());
        }
    };
    auto found = registry.managers.find(document);
    if (found != registry.managers.end()) {
        const CQbCommandManager* manager = found->second;
        for (int i = 0; i < manager->GetCount(); ++i)
            collect(manager->GetCommand(i));
        if (const CCommand* adding = manager->GetAddingCommand())
            collect(adding);
    }
    for (CQbObject* node : AppendWithDescendants(kept))
        forget(node);
}

// Deletes the removed objects of `document` that no command needs (or lets
// them wait for the end of a run), and those kept earlier that are no longer
// needed; answers how many of `objects` were deleted now.
std::size_t DeleteRemovedObjects(const CQbObjectVector& objects, CQuibelDocCore* document)
{
    CRegistry& registry = Registry();
    std::vector<std::pair<CQbObject*, CQuibelDocCore*>> candidates;
    CNodeSet seen(registry.waiting.size() + objects.size() + registry.kept.size());
    for (const CQbObject* object : registry.waiting)
        seen.Insert(object);
    const CQbObject* root = document ? document->GetRoot() : nullptr;
    for (CQbObject* object : objects) {
        // Only a node out of every tree is a removed node.
        if (object && !object->GetParent() && object != root && seen.Insert(object))
            candidates.emplace_back(object, document);
    }
    const std::size_t given = candidates.size();
    // A kept node that went back into a tree is no longer a removed node.
    for (const auto& entry : registry.kept) {
        if (!entry.first->GetParent() && seen.Insert(entry.first))
            candidates.push_back(entry);
    }
    registry.kept.clear();
    if (candidates.empty())
        return 0;

    CQbObjectVector nodes;
    for (const auto& entry : candidates)
        nodes.push_back(entry.first);
    const CNodeSet needed = FindNeeded(nodes);
    std::map<CQuibelDocCore*, CQbObjectVector> due;
    std::size_t deleted = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (needed.Contains(candidates[i].first)) {
            registry.kept.push_back(candidates[i]);
            continue;
        }
        due[candidates[i].second].push_back(candidates[i].first);
        if (i < given)
            ++deleted;
    }
    const bool wait = IsAnyRunActive();
    for (const auto& [owner, nodesDue] : due) {
        ReleaseFromBuffer(nodesDue);
        ForgetDeletedOriginals(nodesDue, owner);
        // A run's workers may still hold a node of these subtrees.
        if (wait) {
            registry.waiting.insert(registry.waiting.end(), nodesDue.begin(), nodesDue.end());
            continue;
        }
        DeleteObjects(nodesDue);
    }
    return wait ? 0 : deleted;
}

void DeleteWaitingObjects()
{
    CRegistry& registry = Registry();
    if (registry.waiting.empty() || IsAnyRunActive())
        return;
    CQbObjectVector pending;
    pending.swap(registry.waiting);
    // A command may have taken one up meanwhile; it is then kept like any
    // removed node that a command needs.
    const CNodeSet needed = FindNeeded(pending);
    CQbObjectVector due;
    for (CQbObject* object : pending) {
        if (needed.Contains(object))
            registry.kept.emplace_back(object, nullptr);
        else
            due.push_back(object);
    }
    ReleaseFromBuffer(due);
    DeleteObjects(due);
}

void CRegistry::OnRunsEnded()
{
    DeleteWaitingObjects();
}

} // namespace

CQbCommandManager::CQbCommandManager()
    : CZqCommandManager(10)
{
}

CQbCommandManager::~CQbCommandManager()
{
    Clear();
}

BOOL CQbCommandManager::Add(CCommand* command)
{
    struct CAddingScope
    {
        CCommand*& adding;
        ~CAddingScope() { adding = nullptr; }
    } scope {adding};
    adding = command;
    return CZqCommandManager::Add(command);
}

void CQbCommandManager::DeleteCommand(CCommand* command)
{
    if (const CQbCommand* qb = dynamic_cast<const CQbCommand*>(command))
        DeleteRemovedObjects(qb->GetDetachedObjects(), qb->GetDocument());
    CZqCommandManager::DeleteCommand(command);
}

namespace {

CString CommandNameOf(const CCommand* command)
{
    const CQbCommand* qb = dynamic_cast<const CQbCommand*>(command);
    return qb ? qb->GetCommandName() : CString();
}

} // namespace

CString CQbCommandManager::GetUndoName() const
{
    return CommandNameOf(GetUndoTarget());
}

CString CQbCommandManager::GetRedoName() const
{
    return CommandNameOf(GetRedoTarget());
}

int CommandLimitSetting()
{
    const int limit = CQuibelConfig::Instance().CommandLimit;
    const std::pair<int, int> range = GetCommandLimitRange();
    return (limit >= range.first && limit <= range.second) ? limit : 10;
}

CQbCommandManager* GetCommandManager(CQuibelDocCore* document)
{
    CRegistry& registry = Registry();
    auto found = registry.managers.find(document);
    if (found != registry.managers.end())
        return found->second;
    CQbCommandManager* manager = new CQbCommandManager;
    manager->limit = CommandLimitSetting();
    manager->TrimHistory();
    registry.managers.emplace(document, manager);
    return manager;
}

void RemoveCommandManager(CQuibelDocCore* document)
{
    CRegistry& registry = Registry();
    auto found = registry.managers.find(document);
    if (found == registry.managers.end())
        return;
    CQbCommandManager* manager = found->second;
    // Its aliases go with the document: nothing to forget one by one.
    const CQuibelDocCore* previous = registry.closing;
    registry.closing = document;
    manager->Clear();
    registry.closing = previous;
    for (auto& entry : registry.kept) {
        if (entry.second == document)
            entry.second = nullptr;
    }
    registry.managers.erase(document);
    delete manager;
}

void RemoveAllCommandManagers()
{
    CRegistry& registry = Registry();
    std::vector<CQuibelDocCore*> documents;
    for (const auto& entry : registry.managers)
        documents.push_back(entry.first);
    for (CQuibelDocCore* document : documents)
        RemoveCommandManager(document);
    registry.managers.clear();
    // Nothing needs the kept nodes any more.
    DeleteRemovedObjects(CQbObjectVector(), nullptr);
    DeleteWaitingObjects();
}

BOOL DeleteRemovedObject(CQbObject* object, CQuibelDocCore* document)
{
    return DeleteRemovedObjects(CQbObjectVector {object}, document) == 1;
}
