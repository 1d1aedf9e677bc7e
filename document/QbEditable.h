// The editable face of the folder tree and of the list view: what the
// editing controller and the cut/copy buffer ask of the view a command acts
// on. The views implement it.
#pragma once

#include "document/TreeListener.h"
#include "model/ObjectSelection.h"
#include "platform/WinTypes.h"

class CQbDoc;

class CQbEditable
{
public:
    virtual ~CQbEditable() = default;
    // The document the view shows.
    virtual CQbDoc* GetDocument() = 0;
    // Where a drop or paste at the mouse cursor would insert; an empty record
    // over nothing usable.
    virtual CObjectSelection GetDropLocation() = 0;
    // The selected nodes, in view order.
    virtual CQbObjectVector GetSelection() = 0;
    // The node with the view's focus (the tree: its current folder); null for none.
    virtual CQbObject* GetFocused() = 0;
    // The node that commands on one node act on.
    virtual CQbObject* GetCurrent() { return GetFocused(); }
    // The nodes become the view's selection; `scroll` brings them into view.
    virtual void Select(const CQbObjectVector& nodes, BOOL scroll) = 0;
    virtual void Select(CQbObject* node, BOOL scroll) { Select(CQbObjectVector {node}, scroll); }
    virtual CQbObjectVector GetDragObjects() { return GetSelection(); }
    // The nodes' items lose or take the look of nodes in the cut buffer.
    virtual void ClearCutMark(const CQbObjectVector& nodes) = 0;
    virtual void SetCutMark(const CQbObjectVector& nodes) = 0;
};

// The folder tree's face also tells its listeners of the selected folder.
class CQbTreeEditable : public CQbEditable, public CTreeListenerSubject<CQbObject>
{
};
