#include "model/QbFileData.h"

#include "foundation/StringUtils.h"
#include "model/LinkManager.h"
#include "model/ObjectIdPool.h"

#include <string>

namespace {

// Owns the nodes read so far, so that an error of the stream deletes them.
class CLoadedNodes
{
public:
    CLoadedNodes() = default;
    ~CLoadedNodes()
    {
        for (CQbObject* node : nodes) {
            if (!node)
                continue;
            DeleteDescendants(node);
            delete node;
        }
    }
    CLoadedNodes(const CLoadedNodes&) = delete;
    CLoadedNodes& operator=(const CLoadedNodes&) = delete;

    CQbObjectVector Release() { return std::move(nodes); }

    CQbObjectVector nodes;
};

// "0,3,17": spaces and tabs at both ends are ignored, empty fields are
// dropped and each field is read with the decimal conversion. Read in place,
// without a list of texts, since it may hold every folder of the tree.
IntVector ReadIdList(std::string_view value)
{
    const std::size_t first = value.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    value = value.substr(first, value.find_last_not_of(" \t") - first + 1);
    IntVector ids;
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        const std::string_view field = value.substr(0, comma);
        if (!field.empty())
            ids.push_back(ReadValueNumber(field));
        if (comma == std::string_view::npos)
            break;
        value.remove_prefix(comma + 1);
    }
    return ids;
}

} // namespace

CQbFileData::CQbFileData(const CQbObjectVector& roots, const CTreeState& treeState)
    : roots(roots)
    , treeState(treeState)
{
}

BOOL CQbFileData::HasObjects() const
{
    return roots.empty() ? FALSE : TRUE;
}

BOOL CQbFileData::Save(CQbStream& stream)
{
    if (!HasObjects())
        return FALSE;
    if (renumberOnSave) {
        for (CQbObject* root : roots)
            RenumberIDs(root);
    }
    WriteKeyNumber(stream, "ROOTOBJECTCOUNT", static_cast<long long>(roots.size()));
    WriteKeyNumber(stream, "SELECTEDFOLDERID", treeState.GetSelectedFolderID());
    const IntVector expanded = treeState.GetExpandedFolderIDs();
    if (!expanded.empty())
        WriteKeyText(stream, "EXPANDEDFOLDERIDS", JoinInts(expanded, ",").Str());
    stream.WriteLine(CString(RECORD_END));
    for (CQbObject* root : roots)
        WriteObjects(stream, root);
    return TRUE;
}

BOOL CQbFileData::Load(CQbStream& stream)
{
    roots.clear();
    treeState = CTreeState();

    std::int32_t rootCount = 0;
    std::int32_t selectedID = -1;
    IntVector expandedIDs;
    CString line;
    while (true) {
        stream.ReadLine(line);
        if (IsRecordEnd(line))
            break;
        std::string_view key;
        std::string_view value;
        SplitKeyValue(std::string_view(line.Str()), key, value);
        if (key == "ROOTOBJECTCOUNT")
            rootCount = ReadValueNumber(value);
        else if (key == "SELECTEDFOLDERID")
            selectedID = ReadValueNumber(value);
        else if (key == "EXPANDEDFOLDERIDS")
            expandedIDs = ReadIdList(value);
    }

    CLoadedNodes loaded;
    // The containers of the roots read, in traversal order: the tree state
    // is found among them without walking a large tree again.
    std::vector<CQbObjectVector> containers;
    for (std::int32_t i = 0; i < rootCount; ++i) {
        CQbObjectVector found;
        // The place is made first, so that no node is ever held by nobody.
        loaded.nodes.push_back(nullptr);
        loaded.nodes.back() = ReadObject(stream, &found);
        if (loaded.nodes.back())
            containers.push_back(std::move(found));
        else
            loaded.nodes.pop_back();
    }
    // A node that data files do not keep is not handed out either; it goes
    // before the aliases are resolved, so that none is left aimed at it.
    CQbObjectVector kept;
    kept.reserve(loaded.nodes.size());
    for (CQbObject* node : loaded.nodes) {
        if (node->IsPersistent()) {
            kept.push_back(node);
        } else {
            DeleteDescendants(node);
            delete node;
        }
    }
    loaded.nodes = std::move(kept);

    if (resolveLinksOnLoad)
        ResolveLinks(loaded.nodes);
    if (clearIdsOnLoad)
        ClearIDs(loaded.nodes);
    const bool alone = loaded.nodes.size() == 1 && containers.size() == 1;
    treeState
        = BuildTreeState(loaded.nodes, selectedID, expandedIDs, alone ? &containers[0] : nullptr);
    roots = loaded.Release();
    return HasObjects();
}
