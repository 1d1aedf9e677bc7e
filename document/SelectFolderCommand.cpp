/*
 * Runs the base command, then selects and announces its folder in the view. Undo does the same
 * with the folder selected before. Every folder is first checked by pointer against the current
 * tree, so a folder removed since the step was recorded is never followed.
 */
#include "document/SelectFolderCommand.h"

#include "document/QbEditable.h"
#include "model/NodeLists.h"

#include <algorithm>

CSelectFolderCommand::CSelectFolderCommand(
    CQuibelDocCore* document, CQbObject* folder, CQbObject* previous, CQbTreeEditable* view)
    : CQbCommand(document, CQbObjectVector {folder})
    , previous(previous)
    , view(view)
{
}

bool CSelectFolderCommand::IsInDocument(const CQbObject* node) const
{
    CQbObject* root = GetRoot();
    if (!node || !root)
        return false;
    // Each test lists the whole tree anew, so its cost grows with the tree's size.
    const CQbObjectVector tree = GetObjectAndDescendants(root);
    return std::find(tree.begin(), tree.end(), node) != tree.end();
}

BOOL CSelectFolderCommand::CanExecute()
{
    // In the document first: only then may the base test look at the node.
    return IsInDocument(objects.front()) && CQbCommand::CanExecute();
}

void CSelectFolderCommand::Show(CQbObject* folder)
{
    if (!view)
        return;
    view->Select(folder, TRUE);
    view->Notify(folder);
}

void CSelectFolderCommand::Execute()
{
    CQbCommand::Execute();
    Show(objects.front());
}

void CSelectFolderCommand::Undo()
{
    CQbCommand::Undo();
    // The base undo has already run when a missing earlier folder makes this throw.
    if (!IsInDocument(previous))
        throw CCommandUndoError();
    Show(previous);
}

void CSelectFolderCommand::Redo()
{
    // Redo is the execution again, so it repeats the check of the folder and selects it once more.
    RedoByExecuting();
}

CString CSelectFolderCommand::GetCommandName() const
{
    return "フォルダ選択";
}
