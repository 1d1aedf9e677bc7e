/*
 * Keeps a process-wide registry of open documents under one mutex and matches raw addresses
 * against it as numbers only. Registering the same document twice keeps one entry. A node address
 * resolves only when its document is registered and the node lies in that document's tree, from
 * the root down. IsOpenDocumentNode asks each registered document in turn.
 */
#include "model/OpenDocuments.h"

#include "model/NodeLists.h"
#include "model/QbDoc.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace {

struct Registry
{
    std::mutex mutex;
    std::vector<CQbDoc*> documents;
};

Registry& OpenDocuments()
{
    static Registry registry;
    return registry;
}

} // namespace

void RegisterOpenDocument(CQbDoc* document)
{
    if (!document)
        return;
    Registry& registry = OpenDocuments();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // Duplicates are refused, so one Unregister call removes the document entirely.
    if (std::find(registry.documents.begin(), registry.documents.end(), document)
        == registry.documents.end())
        registry.documents.push_back(document);
}

void UnregisterOpenDocument(CQbDoc* document)
{
    Registry& registry = OpenDocuments();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.documents.erase(
        std::remove(registry.documents.begin(), registry.documents.end(), document),
        registry.documents.end());
}

CQbDoc* FindOpenDocument(std::uintptr_t address)
{
    Registry& registry = OpenDocuments();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (CQbDoc* document : registry.documents) {
        if (reinterpret_cast<std::uintptr_t>(document) == address)
            return document;
    }
    return nullptr;
}

CQbObjectVector FindDocumentNodes(
    const CQbDoc* document, const std::vector<std::uintptr_t>& addresses)
{
    CQbObjectVector found;
    // The document pointer itself must match a registry entry before GetRoot is ever called on it.
    if (!document || addresses.empty()
        || FindOpenDocument(reinterpret_cast<std::uintptr_t>(document)) != document)
        return found;
    // Maps every tree node's address to its node, so each requested address costs one hash lookup.
    // Duplicate input addresses yield repeated results.
    std::unordered_map<std::uintptr_t, CQbObject*> nodes;
    for (CQbObject* node : GetObjectAndDescendants(document->GetRoot()))
        nodes.emplace(reinterpret_cast<std::uintptr_t>(node), node);
    for (std::uintptr_t address : addresses) {
        auto it = nodes.find(address);
        if (it != nodes.end())
            found.push_back(it->second);
    }
    return found;
}

bool IsOpenDocumentNode(const CQbObject* node)
{
    if (!node)
        return false;
    std::vector<CQbDoc*> documents;
    {
        Registry& registry = OpenDocuments();
        std::lock_guard<std::mutex> lock(registry.mutex);
        // The list is copied and the lock released before searching, because FindDocumentNodes
        // locks this same mutex again through FindOpenDocument.
        documents = registry.documents;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(node);
    for (const CQbDoc* document : documents) {
        if (!FindDocumentNodes(document, {address}).empty())
            return true;
    }
    return false;
}
