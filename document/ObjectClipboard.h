// The editor's own cut/copy buffer, shared by every document window: which
// nodes were cut or copied, from which view and document. It keeps node
// pointers, not copies, so it is emptied before any of them is deleted: by
// the deletion of removed nodes and by the closing of their document. As a
// registered holder it keeps a virtual folder from deleting a result it
// holds. Used on the user-interface thread only.
#pragma once

#include "document/QbEditable.h"
#include "model/ObjectHolder.h"

#include <unordered_set>

class CQbDoc;
class CQuibelDocCore;

class CObjectClipboard : public CObjectHolder
{
public:
    enum Mode
    {
        MODE_EMPTY = 0,
        MODE_CUT = 1,
        MODE_COPY = 2,
    };

    static CObjectClipboard& Instance();

    CObjectClipboard(const CObjectClipboard&) = delete;
    CObjectClipboard& operator=(const CObjectClipboard&) = delete;

    // At least one node in cut or copy mode, and the view it came from; a
    // copy keeps its content without the view once the view has gone.
    BOOL HasContent() const;
    // The nodes of the view, marked as cut there (an earlier cut loses its mark).
    void Cut(CQbEditable* source, const CQbObjectVector& nodes);
    void Copy(CQbEditable* source, const CQbObjectVector& nodes);
    // Takes the view, its document and a copy of the nodes.
    void Set(CQbEditable* source, const CQbObjectVector& nodes, int mode);
    // The source view removes the cut mark of a cut; the buffer keeps its content.
    void ClearCutMark();
    void Clear();
    // The view is going away. A cut goes with it, since its cut look was
    // shown there; a copy needs no view and stays until its nodes or its
    // document go.
    void ReleaseSource(const CQbEditable* view);
    // One new alias per node, standing for the node's target.
    CQbObjectVector MakeAliases() const;
    // New copies of the nodes for the document; copies for another document
    // have their aliases re-aimed at the copies.
    CQbObjectVector CopyFor(CQbDoc* target) const;
    // The document of the nodes as the editor's document; null when none.
    CQuibelDocCore* GetDocument() const;

    int GetMode() const { return mode; }
    const CQbObjectVector& GetObjects() const { return nodes; }
    CQbEditable* GetSourceEditable() const { return sourceEditable; }

    bool HoldsObject(const CQbObject* node) const override;

private:
    CObjectClipboard();
    ~CObjectClipboard() override;

    CQbObjectVector nodes;
    int mode = MODE_EMPTY;
    CQbEditable* sourceEditable = nullptr;
    CQbDoc* document = nullptr;
    // The same nodes, for the holder question, which a virtual folder asks
    // for each of its results.
    std::unordered_set<const CQbObject*> held;
};
