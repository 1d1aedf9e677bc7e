// The drag data inside one editor process ("QuibelDD"): the window that
// wrote it, the source document and the dragged nodes, all by address. No
// node record is written; the nodes stay where they are.
//
// The window value names the writing process together with its window, so
// a block from any other process is refused before any address in it is
// looked at, and the addresses are then only compared with the open
// documents and their nodes (see OpenDocuments.h).
#pragma once

#include "model/QbData.h"
#include "platform/WinTypes.h"

class CQbDoc;

class CQbDDData : public CQbData
{
public:
    CQbDDData() = default;
    CQbDDData(HWND mainWindow, CQbDoc* document, const CQbObjectVector& objects);

    // TRUE when there are objects.
    BOOL HasObjects() const override;
    // Refused (FALSE, no objects) unless the block names this process and
    // `expectedMainWindow`. The objects kept are the persistent nodes of the
    // named document that is open here; every other address is dropped.
    BOOL Load(CQbStream& stream) override;
    BOOL Save(CQbStream& stream) override;

    HWND mainWindow = nullptr;
    CQbDoc* document = nullptr;
    CQbObjectVector objects;
    // The window a block must name to be accepted: the receiving side sets
    // its main window, the writing side leaves it null.
    HWND expectedMainWindow = nullptr;
};

// The window value of the drag data: the process ID in the upper 32 bits,
// the window handle in the lower ones.
ULONGLONG MakeDragWindowValue(HWND window);
