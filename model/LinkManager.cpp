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

// The registered aliases by the node they are aimed at, each run in
// registration order: one pass over the register instead of one per node,
// and one table for all of them instead of a list per node.
class CLinkIndex
{
public:
    explicit CLinkIndex(const CQbLinkVector& links)
        : m_runs(links.size())
    {
        for (CQbLink* link : links) {
            if (const CQbObject* original = link->GetOriginal())
                ++m_runs.Emplace(original).first->count;
        }
        m_links.resize(links.size());
        std::size_t next = 0;
        for (CQbLink* link : links) {
            const CQbObject* original = link->GetOriginal();
            if (!original)
                continue;
            Run* run = m_runs.Find(original);
            if (run->filled == 0) {
                run->first = next;
                next += run->count;
            }
            m_links[run->first + run->filled++] = link;
        }
    }

    // GetLinksTo through the index; the nodes here are never aliases, so
    // each one is its own target.
    void AppendLinksTo(const CQbObject* node, bool linked, CQbLinkVector& out) const
    {
        const Run* run = m_runs.Find(node);
        if (!run)
            return;
        for (std::size_t i = run->first + run->count; i-- > run->first;) {
            m_links[i]->SetLinked(linked);
            out.push_back(m_links[i]);
        }
    }

private:
    struct Run
    {
        std::size_t first = 0;
        std::size_t count = 0;
        std::size_t filled = 0;
    };
    CNodeMap<Run> m_runs;
    CQbLinkVector m_links;
};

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
    CQbObjectSet wanted(aliases.size());
    for (const CQbLink* alias : aliases) {
        if (alias->GetOriginalID() != -1)
            originals.emplace(alias->GetOriginalID(), nullptr);
        if (alias->GetOriginal())
            wanted.Insert(alias->GetOriginal());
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
            present.Insert(node);
        }
        if (wanted.Contains(node))
            present.Insert(node);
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
        CQbObjectSet document;
        ForEachWithDescendants(
            CQbObjectVector {root}, [&document](CQbObject* node) { document.Insert(node); });
        for (CQbLink* alias : aliases)
            alias->CheckOriginalInSet(document);
    }
    links.insert(links.end(), aliases.begin(), aliases.end());

    CQbLinkVector relinked;
    if (others.empty())
        return relinked;
    const CLinkIndex index(links);
    for (const CQbObject* node : others)
        index.AppendLinksTo(node, true, relinked);
    return relinked;
}

CQbLinkVector CLinkManager::ObjectsRemoved(const CQbObjectVector& nodes)
{
    CQbLinkVector aliases;
    CQbObjectVector others;
    SplitAliases(nodes, aliases, others);

    CQbLinkVector broken;
    if (!others.empty()) {
        const CLinkIndex index(links);
        for (const CQbObject* node : others)
            index.AppendLinksTo(node, false, broken);
    }

    // Each listed alias takes out its first registration; counting them lets
    // one pass over the register do it for a virtual folder's many results.
    CNodeMap<int> pending(aliases.size());
    for (const CQbLink* alias : aliases)
        ++*pending.Emplace(alias, 0).first;
    if (!pending.Empty()) {
        CQbLinkVector kept;
        kept.reserve(links.size());
        for (CQbLink* link : links) {
            int* count = pending.Find(link);
            if (count && *count > 0)
                --*count;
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
