#include "model/LinkManager.h"

#include "model/NodeLists.h"
#include "model/QbLink.h"

#include <unordered_map>

namespace {

// The type is asked first: casting every node of a large subtree took as
// long as the rest of an edit.
CQbLink* AsLink(CQbObject* node)
{
    return node->GetType() == OBJECT_TYPE_LINK ? dynamic_cast<CQbLink*>(node) : nullptr;
}

void SplitAliases(const CQbObjectVector& nodes, CQbLinkVector& aliases, CQbObjectVector& others)
{
    ForEachWithDescendants(nodes, [&](CQbObject* node) {
        if (CQbLink* link = AsLink(node))
            aliases.push_back(link);
        else
            others.push_back(node);
    });
}

// The registered aliases by the node they are aimed at, each list in
// registration order: one pass over the register instead of one per node.
using CLinkIndex = std::unordered_map<const CQbObject*, CQbLinkVector>;

CLinkIndex IndexByOriginal(const CQbLinkVector& links)
{
    CLinkIndex index;
    for (CQbLink* link : links) {
        if (const CQbObject* original = link->GetOriginal())
            index[original].push_back(link);
    }
    return index;
}

// GetLinksTo through the index; the nodes here are never aliases, so each
// one is its own target.
void AppendLinksTo(const CLinkIndex& index, const CQbObject* node, bool linked, CQbLinkVector& out)
{
    auto found = index.find(node);
    if (found == index.end())
        return;
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) {
        (*it)->SetLinked(linked);
        out.push_back(*it);
    }
}

// ResolveLinks, answering the aliases in traversal order. Only the IDs
// that aliases name are looked for and only their targets are checked, so a
// large tree is walked once, without a set of all its nodes.
CQbLinkVector ResolveAndCollectLinks(const CQbObjectVector& nodes)
{
    CQbLinkVector aliases;
    ForEachWithDescendants(nodes, [&aliases](CQbObject* node) {
        if (CQbLink* link = dynamic_cast<CQbLink*>(node))
            aliases.push_back(link);
    });
    if (aliases.empty())
        return aliases;
    // The first node of each ID that can be an original: never an alias, so
    // a damaged file cannot make an alias stand for itself or another alias.
    std::unordered_map<std::int32_t, CQbObject*> originals;
    CQbObjectSet wanted;
    for (const CQbLink* alias : aliases) {
        if (alias->GetOriginalID() != -1)
            originals.emplace(alias->GetOriginalID(), nullptr);
        if (alias->GetOriginal())
            wanted.insert(alias->GetOriginal());
    }
    CQbObjectSet present;
    std::size_t nextAlias = 0;
    ForEachWithDescendants(nodes, [&](CQbObject* node) {
        // The walk meets the aliases in the order they were gathered.
        if (nextAlias < aliases.size() && node == aliases[nextAlias]) {
            ++nextAlias;
            return;
        }
        auto found = originals.find(node->GetID());
        if (found != originals.end() && !found->second) {
            found->second = node;
            present.insert(node);
        }
        if (wanted.count(node))
            present.insert(node);
    });
    // An ID that names no node leaves the alias aimed where it was; the
    // check below keeps that aim only when it lies among the nodes.
    for (CQbLink* alias : aliases) {
        const std::int32_t id = alias->GetOriginalID();
        if (id != -1) {
            if (CQbObject* found = originals[id])
                alias->SetOriginal(found);
        }
        alias->CheckOriginalInSet(present);
    }
    return aliases;
}

} // namespace

CLinkManager::CLinkManager(CQbObject* root)
    : root(root)
{
}

CLinkManager::~CLinkManager()
{
    links.clear();
    root = nullptr;
}

void CLinkManager::SetRoot(CQbObject* node)
{
    root = node;
}

void CLinkManager::Rebuild()
{
    links = ResolveAndCollectLinks(CQbObjectVector {root});
}

CQbLinkVector CLinkManager::ObjectsInserted(const CQbObjectVector& nodes, BOOL resolve)
{
    CQbLinkVector aliases;
    CQbObjectVector others;
    SplitAliases(nodes, aliases, others);

    if (resolve && !aliases.empty()) {
        const CQbObjectVector tree = GetObjectAndDescendants(root);
        const CQbObjectSet document(tree.begin(), tree.end());
        for (CQbLink* alias : aliases)
            alias->CheckOriginalInSet(document);
    }
    links.insert(links.end(), aliases.begin(), aliases.end());

    CQbLinkVector relinked;
    if (others.empty())
        return relinked;
    const CLinkIndex index = IndexByOriginal(links);
    for (const CQbObject* node : others)
        AppendLinksTo(index, node, true, relinked);
    return relinked;
}

CQbLinkVector CLinkManager::ObjectsRemoved(const CQbObjectVector& nodes)
{
    CQbLinkVector aliases;
    CQbObjectVector others;
    SplitAliases(nodes, aliases, others);

    CQbLinkVector broken;
    if (!others.empty()) {
        const CLinkIndex index = IndexByOriginal(links);
        for (const CQbObject* node : others)
            AppendLinksTo(index, node, false, broken);
    }

    // Each listed alias takes out its first registration; counting them lets
    // one pass over the register do it for a virtual folder's many results.
    std::unordered_map<const CQbLink*, int> pending;
    for (const CQbLink* alias : aliases)
        ++pending[alias];
    if (!pending.empty()) {
        CQbLinkVector kept;
        kept.reserve(links.size());
        for (CQbLink* link : links) {
            auto found = pending.find(link);
            if (found != pending.end() && found->second > 0)
                --found->second;
            else
                kept.push_back(link);
        }
        links.swap(kept);
    }
    return broken;
}

CQbLinkVector CLinkManager::GetLinksTo(const CQbObject* node) const
{
    CQbLinkVector result;
    const CQbObject* target = node ? node->GetTarget() : nullptr;
    if (!target)
        return result;
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
        if ((*it)->GetOriginal() == target)
            result.push_back(*it);
    }
    return result;
}

void ResolveLinks(const CQbObjectVector& nodes)
{
    ResolveAndCollectLinks(nodes);
}

void ResolveLinks(CQbObject* node)
{
    ResolveLinks(CQbObjectVector {node});
}

CQbLinkVector CollectLinks(const CQbObjectVector& nodes)
{
    CQbLinkVector result;
    for (CQbObject* node : AppendWithDescendants(nodes)) {
        if (CQbLink* link = dynamic_cast<CQbLink*>(node))
            result.push_back(link);
    }
    return result;
}

CQbLinkVector CollectLinks(CQbObject* node)
{
    return CollectLinks(CQbObjectVector {node});
}
