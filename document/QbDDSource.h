// Dragging nodes out of a view: the nodes offered in every format a target
// may understand. Views and other copies of the program take the two own
// formats; the desktop and other programs take the first node's URL as
// text and as "UniformResourceLocator", and its Internet-shortcut files.
#pragma once

#include "model/QbObject.h"
#include "platform/afx/OleData.h"

class CQbDoc;

class CQbDDSource : public COleDataSource
{
public:
    CQbDDSource(const CQbObjectVector& nodes, HWND mainWindow, CQbDoc* document);

    // Caches the address formats (only when the first node has a title and a
    // URL and its shortcut files could be written), then offers "QuibelDD"
    // and "Quibel", made when a target asks.
    void PrepareFormats();
    BOOL OnRenderGlobalData(LPFORMATETC format, HGLOBAL* block) override;

    CQbObjectVector nodes; // not owned
    HWND mainWindow;
    CQbDoc* document; // the nodes' document
};

// Runs the drag of the document's nodes. The drag never changes the
// document: a move is the target's business. A failure is reported in the
// status bar and a box.
void RunDragSource(CQbDoc* document, const CQbObjectVector& nodes);
