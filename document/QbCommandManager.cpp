#include "document/QbCommandManager.h"

#include "document/ObjectClipboard.h"
#include "document/QbCommand.h"
#include "document/QuibelDocCore.h"
#include "foundation/AppPaths.h"
#include "foundation/QuibelConfig.h"
#include "model/LinkManager.h"
#include "model/NodeLists.h"
#include "model/QbLink.h"
#include "model/RunActivity.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace {

using CNodeSet = std::unordered_set<const CQbObject*>;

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
    // The document whose history is being deleted with it.
    const CQuibelDocCore* closing = nullptr;
};

CRegistry& Registry()
{
    static CRegistry registry;
    return registry;
}

int CommandLimitSetting()
{
    const int limit = CQuibelConfig::Instance().CommandLimit;
    const std::pair<int, int> range = GetCommandLimitRange();
    return (limit >= range.first && limit <= range.second) ? limit : 10;
}

// The tops of the subtrees out of the tree that hold the command's nodes:
// the removed nodes themselves, and the removed ancestor of a node that a
// later command took up below it (it stayed allocated for that command, and
// is due when that command goes).
CQbObjectVector GetDetachedRoots(const CQbCommand& command)
{
    const CQbObject* root = command.GetRoot();
    CQbObjectVector tops;
    CNodeSet seen;
    for (CQbObject* node : command.GetObjects()) {
        CQbObject* top = node;
        while (CQbObject* parent = top->GetParent())
            top = parent;
        if (top != root && seen.insert(top).second)
            tops.push_back(top);
    }
    return tops;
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
// a node below it. Each listed node's ancestors are looked at once.
CNodeSet FindNeeded(const CQbObjectVector& candidates)
{
    const CNodeSet wanted(candidates.begin(), candidates.end());
    std::unordered_map<const CQbObject*, const CQbObject*> candidateAbove;
    CNodeSet needed;
    std::vector<const CQbObject*> path;
    auto visit = [&](const CQbObject* node) {
        path.clear();
        const CQbObject* found = nullptr;
        for (const CQbObject* p = node; p; p = p->GetParent()) {
            auto known = candidateAbove.find(p);
            if (known != candidateAbove.end()) {
                found = known->second;
                break;
            }
            path.push_back(p);
            if (wanted.count(p)) {
                found = p;
                break;
            }
        }
        for (const CQbObject* p : path)
            candidateAbove.emplace(p, found);
        if (found)
            needed.insert(found);
    };
    ForEachHeldCommand([&](const CCommand* command) { ForEachListedObject(command, visit); });
    return needed;
}

bool IsAncestor(const CQbObject* ancestor, const CQbObject* node)
{
    for (const CQbObject* p = node->GetParent(); p; p = p->GetParent()) {
        if (p == ancestor)
            return true;
    }
    return false;
}

// The buffer never keeps a node, or a part of one, that is deleted.
void ReleaseFromBuffer(const CQbObject* object)
{
    CObjectClipboard& buffer = CObjectClipboard::Instance();
    for (const CQbObject* held : buffer.GetObjects()) {
        if (held == object || (held->GetChildren() && IsAncestor(held, object))
            || (object->GetChildren() && IsAncestor(object, held))) {
            buffer.Clear();
            return;
        }
    }
}

// Aliases keep the node they stand for while it is out of the tree, so that
// an undo can bring the link back. Once the node is deleted they must forget
// it: a node made later at the same address would otherwise be taken for it.
// Such aliases are in the document's register or in the subtrees that its
// history keeps out of the tree.
void ForgetDeletedOriginals(const CQbObjectVector& deleted, CQuibelDocCore* document)
{
    CRegistry& registry = Registry();
    if (!document || document == registry.closing)
        return;
    const CQbObjectVector gone = AppendWithDescendants(deleted);
    const CNodeSet goneSet(gone.begin(), gone.end());
    auto forget = [&goneSet](CQbObject* node) {
        CQbLink* link = dynamic_cast<CQbLink*>(node);
        if (link && goneSet.count(link->GetOriginal()) && !goneSet.count(link)) {
            link->SetLinked(false);
            link->SetOriginal(nullptr);
        }
    };
    if (CLinkManager* links = document->GetLinkManager()) {
        for (CQbLink* link : links->GetLinks())
            forget(link);
    }
    auto found = registry.managers.find(document);
    if (found == registry.managers.end())
        return;
    CQbObjectVector kept;
    auto collect = [&kept](const CCommand* command) {
        if (const CQbCommand* qb = dynamic_cast<const CQbCommand*>(command)) {
            const CQbObjectVector detached = GetDetachedRoots(*qb);
            kept.insert(kept.end(), detached.begin(), detached.end());
        }
    };
    const CQbCommandManager* manager = found->second;
    for (int i = 0; i < manager->GetCount(); ++i)
        collect(manager->GetCommand(i));
    if (const CCommand* adding = manager->GetAddingCommand())
        collect(adding);
    for (CQbObject* node : AppendWithDescendants(kept))
        forget(node);
}

void DeleteSubtree(CQbObject* object)
{
    DeleteDescendants(object);
    delete object;
}

// Deletes the objects that no command needs (or lets them wait for the end
// of a run); answers how many were deleted now.
std::size_t DeleteRemovedObjects(const CQbObjectVector& objects, CQuibelDocCore* document)
{
    CRegistry& registry = Registry();
    CQbObjectVector candidates;
    CNodeSet seen(registry.waiting.begin(), registry.waiting.end());
    for (CQbObject* object : objects) {
        if (object && seen.insert(object).second)
            candidates.push_back(object);
    }
    if (candidates.empty())
        return 0;
    const CNodeSet needed = FindNeeded(candidates);
    CQbObjectVector due;
    for (CQbObject* object : candidates) {
        if (!needed.count(object))
            due.push_back(object);
    }
    if (due.empty())
        return 0;
    for (const CQbObject* object : due)
        ReleaseFromBuffer(object);
    ForgetDeletedOriginals(due, document);
    // A run's workers may still hold a node of these subtrees.
    if (IsAnyRunActive()) {
        registry.waiting.insert(registry.waiting.end(), due.begin(), due.end());
        return 0;
    }
    for (CQbObject* object : due)
        DeleteSubtree(object);
    return due.size();
}

void DeleteWaitingObjects()
{
    CRegistry& registry = Registry();
    if (registry.waiting.empty() || IsAnyRunActive())
        return;
    CQbObjectVector pending;
    pending.swap(registry.waiting);
    // A command may have taken one back meanwhile; that command's history
    // then decides again when it lets go.
    const CNodeSet needed = FindNeeded(pending);
    for (CQbObject* object : pending) {
        if (needed.count(object))
            continue;
        ReleaseFromBuffer(object);
        DeleteSubtree(object);
    }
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
        DeleteRemovedObjects(GetDetachedRoots(*qb), qb->GetDocument());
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
    DeleteWaitingObjects();
}

BOOL DeleteRemovedObject(CQbObject* object, CQuibelDocCore* document)
{
    return DeleteRemovedObjects(CQbObjectVector {object}, document) == 1;
}
