// One step of a folder tree's back-and-forward history: the folder that
// became selected and the one selected before. It changes no document.
#pragma once

#include "document/QbCommand.h"

class CQbTreeEditable;

class CSelectFolderCommand : public CQbCommand
{
public:
    CSelectFolderCommand(
        CQuibelDocCore* document, CQbObject* folder, CQbObject* previous, CQbTreeEditable* view);

    // The folder is still in the document. The history may outlive a
    // folder, so the test compares pointers with the tree's nodes and never
    // follows the stored one.
    BOOL CanExecute() override;
    // Selects the folder in the view and tells the view's listeners.
    void Execute() override;
    // The same with the folder selected before; throws CCommandUndoError
    // when that one is no longer in the document.
    void Undo() override;
    void Redo() override;
    CString GetCommandName() const override;

private:
    bool IsInDocument(const CQbObject* node) const;
    void Show(CQbObject* folder);

    CQbObject* previous;
    CQbTreeEditable* view;
};
