/*
 * Carries out a paired move between two documents. The insertion's Execute first executes the
 * removal, and the undo and redo hooks of each side step the other side through the other
 * document's command manager. CHooksOff keeps the partner's hooksEnabled FALSE during that step,
 * so the partner does only its own work and does not call back into this command. A command with
 * no partner, whether never paired or outliving a destroyed partner, changes only its own
 * document.
 */
#include "document/CompoundCommands.h"

#include "document/QbCommandManager.h"
#include "document/QuibelDocCore.h"
#include "model/TreeEditing.h"

// The partner's hooks stay off while this object lives, also when the
// partner's step throws.
class CCompoundCommand::CHooksOff
{
public:
    explicit CHooksOff(CCompoundCommand* command)
        : command(command)
    {
        command->hooksEnabled = FALSE;
    }
    ~CHooksOff() { command->hooksEnabled = TRUE; }
    CHooksOff(const CHooksOff&) = delete;
    CHooksOff& operator=(const CHooksOff&) = delete;

private:
    CCompoundCommand* command;
};

CCompoundCommand::CCompoundCommand(CQuibelDocCore* document, const CQbObjectVector& objects)
    : CQbCommand(document, objects)
{
}

CCompoundCommand::~CCompoundCommand()
{
    // Without this the partner's hooks would still reach this command after it is destroyed.
    if (partner)
        partner->partner = nullptr;
}

void CCompoundCommand::Execute()
{
    CQbCommand::Execute();
    if (hooksEnabled)
        OnBeforeExecute();
    OnExecute();
    if (hooksEnabled)
        OnAfterExecute();
}

void CCompoundCommand::Undo()
{
    CQbCommand::Undo();
    if (hooksEnabled)
        OnBeforeUndo();
    OnUndo();
    if (hooksEnabled)
        OnAfterUndo();
}

void CCompoundCommand::Redo()
{
    CQbCommand::Redo();
    if (hooksEnabled)
        OnBeforeRedo();
    OnRedo();
    if (hooksEnabled)
        OnAfterRedo();
}

void CCompoundCommand::OnBeforeExecute() { }

void CCompoundCommand::OnExecute() { }

void CCompoundCommand::OnAfterExecute() { }

void CCompoundCommand::OnBeforeUndo() { }

void CCompoundCommand::OnUndo() { }

void CCompoundCommand::OnAfterUndo() { }

void CCompoundCommand::OnBeforeRedo() { }

void CCompoundCommand::OnRedo() { }

void CCompoundCommand::OnAfterRedo() { }

void CCompoundCommand::Pair(CCompoundCommand* first, CCompoundCommand* second)
{
    first->partner = second;
    // The partner's document is kept so that its command manager can be looked up at undo and redo
    // time.
    first->partnerDocument = second->document;
    second->partner = first;
    second->partnerDocument = first->document;
}

void CCompoundCommand::ExecutePartner()
{
    if (!partner)
        return;
    // The partner runs its base step and its own work only; its hooks, which would reach back
    // here, are skipped.
    CHooksOff off(partner);
    partner->Execute();
}

void CCompoundCommand::UndoPartnerIfNext()
{
    if (!partner)
        return;
    CQbCommandManager* manager = GetCommandManager(partnerDocument);
    // When the partner is not next, it stays as it is and only this side changes.
    if (manager->GetUndoTarget() != partner)
        return;
    CHooksOff off(partner);
    manager->Undo();
}

void CCompoundCommand::RedoPartnerIfNext()
{
    if (!partner)
        return;
    CQbCommandManager* manager = GetCommandManager(partnerDocument);
    if (manager->GetRedoTarget() != partner)
        return;
    CHooksOff off(partner);
    manager->Redo();
}

CCompoundInsertCommand::CCompoundInsertCommand(
    CQuibelDocCore* document, const CQbObjectVector& copies, CQbObject* folder, CQbObject* before)
    : CCompoundCommand(document, copies)
    , folder(folder)
    , before(before)
{
}

void CCompoundInsertCommand::Execute()
{
    // Reset on each run, so a failure undoes only a removal that this run carried out.
    partnerExecuted = false;
    try {
        CCompoundCommand::Execute();
    } catch (const CCommandExecuteError&) {
        // A failed base check throws before OnBeforeExecute runs, and the partner is then not
        // undone.
        if (partnerExecuted && partner) {
            CHooksOff off(partner);
            partner->Undo();
        }
        throw;
    }
}

void CCompoundInsertCommand::OnBeforeExecute()
{
    ExecutePartner();
    partnerExecuted = partner != nullptr;
}

void CCompoundInsertCommand::OnExecute()
{
    InsertInto(folder, before, "CCommandExecuteError");
}

void CCompoundInsertCommand::OnUndo()
{
    // The first copy's parent stands for all of them; with no parent the copies are not in the
    // tree.
    CQbObject* parent = objects.empty() ? nullptr : objects.front()->GetParent();
    if (!parent || !DetachObjects(objects))
        throw CCommandUndoError();
    document->SetModifiedFlag(TRUE);
    document->RemoveObjects(CQbObjectVector {parent}, objects);
}

void CCompoundInsertCommand::OnAfterUndo()
{
    // The removal is undone after the copies have left the target, the reverse of Execute.
    UndoPartnerIfNext();
}

void CCompoundInsertCommand::OnBeforeRedo()
{
    RedoPartnerIfNext();
}

void CCompoundInsertCommand::OnRedo()
{
    OnExecute();
}

CString CCompoundInsertCommand::GetCommandName() const
{
    return "ドキュメント間の追加";
}

CCompoundRemoveCommand::CCompoundRemoveCommand(
    CQuibelDocCore* document, const CQbObjectVector& objects)
    : CCompoundCommand(document, objects)
{
}

void CCompoundRemoveCommand::OnExecute()
{
    Detach(positions, "CCommandExecuteError");
}

void CCompoundRemoveCommand::OnAfterExecute()
{
    // Run directly, the removal executes the insertion after its own detach.
    ExecutePartner();
}

void CCompoundRemoveCommand::OnBeforeUndo()
{
    UndoPartnerIfNext();
}

void CCompoundRemoveCommand::OnUndo()
{
    Restore(positions);
}

void CCompoundRemoveCommand::OnAfterRedo()
{
    RedoPartnerIfNext();
}

void CCompoundRemoveCommand::OnRedo()
{
    OnExecute();
}

CString CCompoundRemoveCommand::GetCommandName() const
{
    return "ドキュメント間の削除";
}
