#include "document/QuibelDocCore.h"

#include "document/ObjectClipboard.h"
#include "document/QbCommandManager.h"
#include "model/LinkManager.h"
#include "model/NodeLists.h"
#include "model/NodeSet.h"
#include "model/ObjectIdPool.h"
#include "model/QbLink.h"
#include "model/QbScoreCalculator.h"
#include "model/TreeEditing.h"
#include "platform/time/WinTime.h"

#include <algorithm>
#include <unordered_set>

namespace {

// The scores' "now".
constexpr std::int32_t kCurrentTime = -1;

} // namespace

CQuibelDocCore::CQuibelDocCore()
    : linkManager(std::make_unique<CLinkManager>(nullptr))
    , idPool(std::make_unique<CObjectIdPool>())
    , scoreCalculator(std::make_unique<CQbScoreCalculator>())
{
}

CQuibelDocCore::~CQuibelDocCore()
{
    CObjectClipboard& buffer = CObjectClipboard::Instance();
    if (buffer.GetDocument() == this)
        buffer.Clear();
    RemoveCommandManager(this);
    if (root) {
        DeleteObjects(CQbObjectVector {root});
        root = nullptr;
    }
}

void CQuibelDocCore::AddDocumentListener(CDocumentListener* listener)
{
    listeners.push_back(listener);
}

void CQuibelDocCore::RemoveDocumentListener(CDocumentListener* listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

CQbCommandManager* CQuibelDocCore::GetCommandManager()
{
    return ::GetCommandManager(this);
}

namespace {

// A set of entry IDs: a bitmap for the dense IDs a tree holds, a hash set
// for stray large ones, so that a large tree is looked at in one pass.
class CIdSet
{
public:
    // False when the ID was in the set already.
    bool Insert(std::int32_t id)
    {
        if (id >= kDenseLimit)
            return sparse.insert(id).second;
        const std::size_t index = static_cast<std::size_t>(id);
        if (index >= dense.size())
            dense.resize(std::max(index + 1, dense.size() * 2));
        if (dense[index])
            return false;
        dense[index] = true;
        return true;
    }

private:
    static constexpr std::int32_t kDenseLimit = 1 << 24;
    std::vector<bool> dense;
    std::unordered_set<std::int32_t> sparse;
};

// Calls `visit` for each node and every node below it, in order; below a
// node only when `visit` answers true. One stack for all of them: thousands
// of inserted nodes make no list each.
template <typename Visit> void ForEachInSubtrees(const CQbObjectVector& nodes, Visit visit)
{
    CQbObjectVector pending(nodes.rbegin(), nodes.rend());
    while (!pending.empty()) {
        CQbObject* current = pending.back();
        pending.pop_back();
        PrefetchPendingNode(pending);
        if (!visit(current))
            continue;
        if (const CQbObjectVector* children = current->GetChildren())
            pending.insert(pending.end(), children->rbegin(), children->rend());
    }
}

template <typename Visit> void ForEachInSubtree(CQbObject* node, Visit visit)
{
    ForEachInSubtrees(CQbObjectVector {node}, visit);
}

} // namespace

void CQuibelDocCore::SetRoot(CQbObject* newRoot, const CTreeState& state)
{
    root = newRoot;
    linkManager->SetRoot(root);
    // Aliases and the tree state are found by ID first, each at the first
    // holder of its ID; only then do later holders of an ID take fresh ones,
    // so that what they aim at is saved under IDs that find it again.
    linkManager->Rebuild();
    const bool needsIDs = root && RepairLoadedIDs();
    idPool->Rebuild(root);
    if (needsIDs)
        idPool->AssignMissingIDs(CQbObjectVector {root});
    if (root) {
        // One reading of the clock, and no list of the whole tree.
        const auto now = static_cast<std::int32_t>(Time64());
        ForEachInSubtree(root, [this, now](CQbObject* node) {
            scoreCalculator->UpdateScore(node, now);
            return true;
        });
    }
    treeState = state;
}

bool CQuibelDocCore::RepairLoadedIDs()
{
    CIdSet taken;
    bool missing = false;
    ForEachInSubtree(root, [&](CQbObject* node) {
        const std::int32_t id = node->GetID();
        if (id < 0 || !taken.Insert(id)) {
            node->SetID(-1);
            missing = true;
        }
        return true;
    });
    return missing;
}

bool CQuibelDocCore::RepairInsertedIDs(const CQbObjectVector& nodes)
{
    // The inserted subtrees, each once even when a caller lists a node and
    // one below it; only a listed folder can hold another listed node, so a
    // list of favorites is not looked up once per ancestor.
    const bool listsFolders = std::any_of(nodes.begin(), nodes.end(), [](const CQbObject* node) {
        const CQbObjectVector* children = node ? node->GetChildren() : nullptr;
        return children && !children->empty();
    });
    CNodeSet listed;
    if (listsFolders) {
        listed.Reserve(nodes.size());
        for (CQbObject* node : nodes)
            listed.Insert(node);
    }
    CQbObjectVector tops;
    CNodeSet seenTops(nodes.size());
    // Where the inserted subtrees hang: the walk of the tree below looks the
    // inserted nodes up only among these parents' children, so that the
    // rest of a large tree costs no probe of a table as large as the insert.
    CNodeSet topParents;
    for (CQbObject* node : nodes) {
        bool below = false;
        for (const CQbObject* p = listsFolders && node ? node->GetParent() : nullptr; p && !below;
             p = p->GetParent())
            below = listed.Contains(p);
        if (node && !below && seenTops.Insert(node)) {
            tops.push_back(node);
            topParents.Insert(node->GetParent());
        }
    }
    bool carryIDs = false;
    ForEachInSubtrees(tops, [&carryIDs](const CQbObject* node) {
        carryIDs = carryIDs || node->GetID() != -1;
        return !carryIDs;
    });
    // New nodes (the usual insert) have none: the tree is not walked for them.
    if (!carryIDs || !root)
        return true;
    CIdSet taken;
    ForEachInSubtree(root, [&](const CQbObject* node) {
        if (topParents.Contains(node->GetParent()) && seenTops.Contains(node))
            return false;
        if (node->GetID() >= 0)
            taken.Insert(node->GetID());
        return true;
    });
    bool missing = false;
    ForEachInSubtrees(tops, [&](CQbObject* node) {
        const std::int32_t id = node->GetID();
        if (id < 0 || !taken.Insert(id)) {
            node->SetID(-1);
            missing = true;
        } else {
            idPool->Reserve(id);
        }
        return true;
    });
    return missing;
}

void CQuibelDocCore::InsertObjects(const CQbObjectVector& nodes)
{
    // An exhausted pool leaves the rest at -1; nothing to tell the user.
    if (RepairInsertedIDs(nodes))
        idPool->AssignMissingIDs(nodes);
    scoreCalculator->UpdateScores(nodes, kCurrentTime);
    const CQbLinkVector aliases = linkManager->ObjectsInserted(nodes, TRUE);
    ForEachListener([&](CDocumentListener* listener) { listener->OnObjectsInserted(nodes); });
    ForEachListener([&](CDocumentListener* listener) {
        for (CQbLink* alias : aliases) {
            if (IsAlias(alias))
                listener->OnObjectChanged(alias);
        }
    });
}

void CQuibelDocCore::RemoveObjects(const CQbObjectVector& parents, const CQbObjectVector& nodes)
{
    const CQbLinkVector aliases = linkManager->ObjectsRemoved(nodes);
    ForEachListener(
        [&](CDocumentListener* listener) { listener->OnObjectsRemoved(parents, nodes); });
    ForEachListener([&](CDocumentListener* listener) {
        for (CQbLink* alias : aliases)
            listener->OnObjectChanged(alias);
    });
}

void CQuibelDocCore::NotifyObjectChanged(CQbObject* node)
{
    scoreCalculator->UpdateScore(node, kCurrentTime);
    CQbObject* target = node;
    if (const CQbLink* link = dynamic_cast<const CQbLink*>(node); link && link->IsLinked())
        target = link->GetOriginal();
    CQbObjectVector changed {target};
    for (CQbLink* alias : linkManager->GetLinksTo(target))
        changed.push_back(alias);
    ForEachListener([&](CDocumentListener* listener) {
        for (CQbObject* each : changed)
            listener->OnObjectChanged(each);
    });
}

void CQuibelDocCore::NotifyObjectsMoved(CQbObject* folder, const CQbObjectVector& nodes)
{
    ForEachListener([&](CDocumentListener* listener) { listener->OnObjectsMoved(folder, nodes); });
}

void CQuibelDocCore::NotifyFolderSorted(CQbObject* folder)
{
    ForEachListener([&](CDocumentListener* listener) { listener->OnFolderSorted(folder); });
}

namespace {

// The title without the mark of changes. Only the mark goes: a title renamed
// meanwhile may not end in it, and cutting blindly could split a double-byte
// character.
CString WithoutModifiedMark(const CString& title)
{
    const int length = title.GetLength();
    return length >= 2 && title.Right(2) == " *" ? title.Left(length - 2) : title;
}

} // namespace

void CQuibelDocCore::SetModifiedFlag(BOOL modified)
{
    if (!m_bModified && modified)
        m_strTitle += " *";
    else if (m_bModified && !modified)
        m_strTitle = WithoutModifiedMark(m_strTitle);
    UpdateFrameCounts();
    CDocument::SetModifiedFlag(modified);
}

BOOL CQuibelDocCore::SaveModified()
{
    if (IsModified() && m_strPathName.IsEmpty())
        return AskToSave(WithoutModifiedMark(m_strTitle));
    return CDocument::SaveModified();
}

CIdPoolRebuild::~CIdPoolRebuild()
{
    if (document)
        document->GetIdPool()->Rebuild(document->GetRoot());
}
