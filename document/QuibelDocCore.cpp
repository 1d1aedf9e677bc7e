#include "document/QuibelDocCore.h"

#include "document/ObjectClipboard.h"
#include "document/QbCommandManager.h"
#include "model/LinkManager.h"
#include "model/NodeLists.h"
#include "model/ObjectIdPool.h"
#include "model/QbLink.h"
#include "model/QbScoreCalculator.h"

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
        DeleteDescendants(root);
        delete root;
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

void CQuibelDocCore::SetRoot(CQbObject* newRoot, const CTreeState& state)
{
    root = newRoot;
    linkManager->SetRoot(root);
    linkManager->Rebuild();
    idPool->Rebuild(root);
    if (root)
        scoreCalculator->UpdateScores(GetObjectAndDescendants(root), kCurrentTime);
    treeState = state;
}

void CQuibelDocCore::RepairInsertedIDs(const CQbObjectVector& nodes)
{
    const CQbObjectVector inserted = AppendWithDescendants(nodes);
    const bool carryIDs = std::any_of(inserted.begin(), inserted.end(),
        [](const CQbObject* node) { return node->GetID() != -1; });
    // New nodes (the usual insert) have none: the tree is not walked for them.
    if (!carryIDs || !root)
        return;
    const std::unordered_set<const CQbObject*> insertedSet(inserted.begin(), inserted.end());
    std::unordered_set<std::int32_t> taken;
    for (const CQbObject* node : GetObjectAndDescendants(root)) {
        if (!insertedSet.count(node) && node->GetID() != -1)
            taken.insert(node->GetID());
    }
    for (CQbObject* node : inserted) {
        const std::int32_t id = node->GetID();
        if (id == -1)
            continue;
        if (id < 0 || !taken.insert(id).second)
            node->SetID(-1);
        else
            idPool->Reserve(id);
    }
}

void CQuibelDocCore::InsertObjects(const CQbObjectVector& nodes)
{
    RepairInsertedIDs(nodes);
    // An exhausted pool leaves the rest at -1; nothing to tell the user.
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

void CQuibelDocCore::SetModifiedFlag(BOOL modified)
{
    if (!m_bModified && modified) {
        m_strTitle += " *";
    } else if (m_bModified && !modified) {
        // Only the mark goes: a title renamed meanwhile may not end in it,
        // and cutting blindly could split a double-byte character.
        const int length = m_strTitle.GetLength();
        if (length >= 2 && m_strTitle.Right(2) == " *")
            m_strTitle = m_strTitle.Left(length - 2);
    }
    UpdateFrameCounts();
    CDocument::SetModifiedFlag(modified);
}
