/*
 * Carries out the edits of a document's tree as commands. Each Execute and Undo first runs the
 * base step, then changes the tree through the tree-editing helpers, marks the document modified
 * and sends the one notification its listeners need for that edit. An undo throws
 * CCommandUndoError when the state its execute saved is gone or the tree refuses, and every Redo
 * runs Execute again through RedoByExecuting. The saved state (positions, backup, order) is
 * written by Execute; moves and sorts clear it after a complete undo.
 */
#include "document/DocumentCommands.h"

#include "document/QuibelDocCore.h"
#include "model/TreeEditing.h"

#include <algorithm>

CInsertCommand::CInsertCommand(
    CQuibelDocCore* document, const CQbObjectVector& objects, CQbObject* folder, CQbObject* before)
    : CQbCommand(document, objects)
    , folder(folder)
    , before(before)
{
}

BOOL CInsertCommand::CanExecute()
{
    // The first node must be out of any tree, and a given before must already be a child of
    // folder.
    return CQbCommand::CanExecute() && !objects.front()->GetParent()
        && (!before || before->GetParent() == folder);
}

void CInsertCommand::Execute()
{
    CQbCommand::Execute();
    InsertInto(folder, before, "追加がキャンセルされました");
}

void CInsertCommand::Undo()
{
    CQbCommand::Undo();
    CQbObject* parent = objects.empty() ? nullptr : objects.front()->GetParent();
    // The base check is called by name, because this class's CanExecute fails now that the nodes
    // have a parent.
    if (!parent || !CQbCommand::CanExecute() || !DetachObjects(objects))
        throw CCommandUndoError();
    document->SetModifiedFlag(TRUE);
    document->RemoveObjects(CQbObjectVector {parent}, objects);
}

void CInsertCommand::Redo()
{
    RedoByExecuting();
}

CString CInsertCommand::GetCommandName() const
{
    return "追加";
}

CRemoveCommand::CRemoveCommand(CQuibelDocCore* document, const CQbObjectVector& objects)
    : CQbCommand(document, objects)
{
}

BOOL CRemoveCommand::CanExecute()
{
    return CQbCommand::CanExecute() && objects.front()->GetParent();
}

void CRemoveCommand::Execute()
{
    CQbCommand::Execute();
    Detach(positions, "削除がキャンセルされました");
}

void CRemoveCommand::Undo()
{
    CQbCommand::Undo();
    Restore(positions);
}

void CRemoveCommand::Redo()
{
    RedoByExecuting();
}

CString CRemoveCommand::GetCommandName() const
{
    return "削除";
}

CMoveCommand::CMoveCommand(
    CQuibelDocCore* document, const CQbObjectVector& objects, CQbObject* folder, CQbObject* before)
    : CQbCommand(document, objects)
    , folder(folder)
    , before(before)
{
}

BOOL CMoveCommand::CanExecute()
{
    if (!CQbCommand::CanExecute() || !objects.front()->GetParent())
        return FALSE;
    if (!before)
        return TRUE;
    const CQbObjectVector* children = folder ? folder->GetChildren() : nullptr;
    return children && std::find(children->begin(), children->end(), before) != children->end();
}

void CMoveCommand::Execute()
{
    CQbCommand::Execute();
    // Each node's place is recorded before the move so that Undo can put it back there.
    positions = MakePositions();
    // Read before moving, because listeners are told the folder the nodes left.
    CQbObject* former = objects.front()->GetParent();
    if (!MoveObjects(objects, folder, before))
        throw CCommandExecuteError("移動がキャンセルされました");
    document->SetModifiedFlag(TRUE);
    document->NotifyObjectsMoved(former, objects);
}

void CMoveCommand::Undo()
{
    CQbCommand::Undo();
    if (positions.empty())
        throw CCommandUndoError();
    CQbObjectVector moved;
    // PutBack is given MoveObjects to do each move back; complete tells whether every node got
    // back.
    const bool complete = PutBack(positions, moved, MoveObjects);
    // The nodes moved back so far stay back; the views hear of them.
    if (!moved.empty()) {
        document->SetModifiedFlag(TRUE);
        document->NotifyObjectsMoved(folder, moved);
    }
    if (!complete)
        throw CCommandUndoError();
    // Kept after a partial undo; cleared only once every node is back.
    positions.clear();
}

void CMoveCommand::Redo()
{
    RedoByExecuting();
}

CString CMoveCommand::GetCommandName() const
{
    return "移動";
}

CModifyCommand::CModifyCommand(CQuibelDocCore* document, CQbObject* object, CQbObject* modified)
    : CQbCommand(document, CQbObjectVector {object})
    , modified(modified)
{
}

CModifyCommand::~CModifyCommand()
{
    // The command owns both the new attributes and the copy of the old ones.
    delete modified;
    delete backup;
}

void CModifyCommand::Execute()
{
    CQbCommand::Execute();
    CQbObject* object = objects.front();
    // A missing modified copy or a failed shallow clone both end in an execute error, before
    // anything changes.
    CQbObject* copy = modified ? object->CloneShallow() : nullptr;
    if (!copy)
        throw CCommandExecuteError();
    // Each execute replaces the old backup, so a redo backs up what the node holds at that time.
    delete backup;
    backup = copy;
    ApplyModification(object, modified, true);
    document->SetModifiedFlag(TRUE);
    document->NotifyObjectChanged(object);
}

void CModifyCommand::Undo()
{
    CQbCommand::Undo();
    if (!backup)
        throw CCommandUndoError();
    CQbObject* object = objects.front();
    ApplyModification(object, backup, false);
    document->SetModifiedFlag(TRUE);
    document->NotifyObjectChanged(object);
}

void CModifyCommand::Redo()
{
    RedoByExecuting();
}

CString CModifyCommand::GetCommandName() const
{
    return "変更";
}

CSortCommand::CSortCommand(
    CQuibelDocCore* document, CQbObject* folder, const CQbObjectColumnComparator& comparator)
    : CQbCommand(document, CQbObjectVector {folder})
    // The chain is built for each sort from the column, so the column and the
    // direction are the whole comparator.
    , comparator(comparator.GetColumn(), comparator.IsAscending())
{
}

BOOL CSortCommand::CanExecute()
{
    if (!CQbCommand::CanExecute())
        return FALSE;
    const CQbObjectVector* children = GetFolder()->GetChildren();
    return children && children->size() >= 2;
}

void CSortCommand::Execute()
{
    CQbCommand::Execute();
    CQbObject* folder = GetFolder();
    order = *folder->GetChildren();
    folder->ReorderChildren(comparator.Sort(order));
    document->SetModifiedFlag(TRUE);
    document->NotifyFolderSorted(folder);
}

void CSortCommand::Undo()
{
    CQbCommand::Undo();
    CQbObject* folder = GetFolder();
    // Fewer than two saved children means the sort was already undone or did not run.
    if (order.size() < 2 || !folder->ReorderChildren(order))
        throw CCommandUndoError();
    document->SetModifiedFlag(TRUE);
    document->NotifyFolderSorted(folder);
    order.clear();
}

void CSortCommand::Redo()
{
    RedoByExecuting();
}

CString CSortCommand::GetCommandName() const
{
    return "ソート";
}

CQbObject* CSortCommand::GetFolder() const
{
    // The folder is the one object the command was built with.
    return objects.front();
}
