/*
 * Makes nodes: a new node of one of four types with its default title, a root folder, deep copies
 * of node lists, and new aliases. CopyObjects clones each node. When it retargets, it pairs every
 * node of each source subtree with the node at the same place in its copy's subtree. It then aims
 * each alias inside the copies whose target is one of those source nodes at that node's copy.
 */
#include "model/NodeFactory.h"

#include "model/NodeLists.h"
#include "model/ObjectIdPool.h"
#include "model/QbFolder.h"
#include "model/QbLink.h"
#include "model/QbSeparator.h"
#include "model/QbURL.h"
#include "model/QbVirtualFolder.h"

#include <unordered_map>

CQbObject* NewObjectOfType(
    std::int32_t type, const CString& title, const CString& url, std::int32_t method)
{
    CQbObject* node = nullptr;
    const char* defaultTitle = "";
    switch (type) {
    case OBJECT_TYPE_URL:
        node = new CQbURL();
        defaultTitle = "新しいURL";
        break;
    case OBJECT_TYPE_FOLDER:
        node = new CQbFolder();
        defaultTitle = "新しいフォルダ";
        break;
    case OBJECT_TYPE_SEPARATOR:
        node = new CQbSeparator("セパレータ");
        defaultTitle = "セパレータ";
        break;
    case OBJECT_TYPE_VIRTUALFOLDER:
        node = new CQbVirtualFolder("仮想フォルダ");
        defaultTitle = "新しい仮想フォルダ";
        break;
    default:
        return nullptr;
    }
    // An empty title takes the kind's default; the URL and method are set whatever the type.
    node->SetTitle(title.IsEmpty() ? CString(defaultTitle) : title);
    node->SetURL(url);
    node->SetMethod(method);
    return node;
}

CQbObject* CreateRootFolder()
{
    CQbObject* root = new CQbFolder(ROOT_FOLDER_TITLE);
    // The root gets its ID through RenumberIDs before the caller sees it.
    RenumberIDs(root);
    return root;
}

CQbObjectVector CopyObjects(const CQbObjectVector& nodes, BOOL retarget)
{
    CQbObjectVector sources;
    CQbObjectVector copies;
    for (CQbObject* node : nodes) {
        if (!node)
            continue;
        CQbObject* copy = node->Clone();
        // Detached, so the copies stay outside any tree until the caller inserts them.
        copy->SetParent(nullptr);
        sources.push_back(node);
        copies.push_back(copy);
    }
    if (!retarget)
        return copies;

    // Each source is paired with its own copy, node for node. A shown virtual
    // folder has generated results that its copy lacks, so neither side is
    // followed into virtual folders; a pair whose shapes still differ is left
    // out rather than mismatched.
    std::unordered_map<const CQbObject*, CQbObject*> copyOf;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const CQbObjectVector from = AppendWithClonedDescendants({sources[i]});
        const CQbObjectVector to = AppendWithClonedDescendants({copies[i]});
        // Example: a source folder walked as 4 nodes whose copy walks as 6 is skipped, so none of
        // its nodes maps to a copy.
        if (from.size() != to.size())
            continue;
        for (std::size_t k = 0; k < from.size(); ++k)
            copyOf.emplace(from[k], to[k]);
    }
    for (CQbObject* node : AppendWithClonedDescendants(copies)) {
        CQbLink* link = dynamic_cast<CQbLink*>(node);
        if (!link)
            continue;
        // An alias aimed outside the copied subtrees finds no entry and keeps its target.
        auto found = copyOf.find(link->GetTarget());
        if (found != copyOf.end())
            link->SetOriginal(found->second);
    }
    return copies;
}

CQbObjectVector CopyObjects(
    const CQbObjectVector& nodes, const CQbDoc* source, const CQbDoc* target)
{
    return CopyObjects(nodes, source != target);
}

CQbObjectVector MakeShortcuts(const CQbObjectVector& nodes)
{
    CQbObjectVector links;
    for (const CQbObject* node : nodes) {
        // A null node still yields an alias, left without an original.
        CQbLink* link = new CQbLink(BROKEN_LINK_TITLE);
        if (CQbObject* target = node ? node->GetTarget() : nullptr)
            link->SetOriginal(target);
        links.push_back(link);
    }
    return links;
}
