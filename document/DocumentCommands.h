// The edits of a document's tree as undoable commands: insert, remove,
// move, modify and sort. Each redo executes the command again.
#pragma once

#include "document/QbCommand.h"
#include "model/QbObjectColumnComparator.h"

// New nodes into a folder, before a child of it or at the end.
class CInsertCommand : public CQbCommand
{
public:
    CInsertCommand(CQuibelDocCore* document, const CQbObjectVector& objects, CQbObject* folder,
        CQbObject* before);

    BOOL CanExecute() override;
    // Throws "追加がキャンセルされました" when the folder takes no children.
    void Execute() override;
    void Undo() override;
    void Redo() override;
    CString GetCommandName() const override;

private:
    CQbObject* folder;
    CQbObject* before;
};

// Siblings out of the tree; an undo puts each back where it stood.
class CRemoveCommand : public CQbCommand
{
public:
    CRemoveCommand(CQuibelDocCore* document, const CQbObjectVector& objects);

    BOOL CanExecute() override;
    // Throws "削除がキャンセルされました" when a node is no longer in its
    // parent's list.
    void Execute() override;
    void Undo() override;
    void Redo() override;
    CString GetCommandName() const override;

private:
    CObjectPositionVector positions;
};

// Siblings into another folder of the same tree.
class CMoveCommand : public CQbCommand
{
public:
    CMoveCommand(CQuibelDocCore* document, const CQbObjectVector& objects, CQbObject* folder,
        CQbObject* before);

    BOOL CanExecute() override;
    // Throws "移動がキャンセルされました" when the tree refuses the move (into
    // one of the nodes or below one of them, say).
    void Execute() override;
    void Undo() override;
    void Redo() override;
    CString GetCommandName() const override;

private:
    CQbObject* folder;
    CQbObject* before;
    CObjectPositionVector positions;
};

// New attributes for one node, from a copy that the command owns. Each
// execute keeps a copy of the old attributes and stamps the modify time;
// an undo brings the old attributes back, that time included.
class CModifyCommand : public CQbCommand
{
public:
    CModifyCommand(CQuibelDocCore* document, CQbObject* object, CQbObject* modified);
    ~CModifyCommand() override;
    CModifyCommand(const CModifyCommand&) = delete;
    CModifyCommand& operator=(const CModifyCommand&) = delete;

    // Throws "CCommandExecuteError" when the node has no attributes of its
    // own to keep (an alias without target).
    void Execute() override;
    void Undo() override;
    void Redo() override;
    CString GetCommandName() const override;

private:
    CQbObject* modified;
    CQbObject* backup = nullptr;
};

// A folder's children in the order of a column.
class CSortCommand : public CQbCommand
{
public:
    CSortCommand(
        CQuibelDocCore* document, CQbObject* folder, const CQbObjectColumnComparator& comparator);

    // A folder with at least two children.
    BOOL CanExecute() override;
    void Execute() override;
    void Undo() override;
    void Redo() override;
    CString GetCommandName() const override;
    virtual CQbObject* GetFolder() const;

private:
    CQbObjectVector order;
    CQbObjectColumnComparator comparator;
};
