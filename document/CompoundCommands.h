// A move of nodes from one document into another as two partner commands:
// the removal in the source document and the insertion of copies in the
// target, each in its own document's history. Undoing or redoing either
// side steps the other through its own history as well, provided the
// partner is the next command to undo or redo there; otherwise only the
// side asked for changes.
#pragma once

#include "document/QbCommand.h"

class CCompoundCommand : public CQbCommand
{
public:
    CCompoundCommand(CQuibelDocCore* document, const CQbObjectVector& objects);
    // The partner forgets this command: its hooks then leave the other
    // document alone.
    ~CCompoundCommand() override;
    CCompoundCommand(const CCompoundCommand&) = delete;
    CCompoundCommand& operator=(const CCompoundCommand&) = delete;

    // The base step, then the hooks around the command's own work; the
    // hooks are skipped while the partner runs this command.
    void Execute() override;
    void Undo() override;
    void Redo() override;
    virtual void OnBeforeExecute();
    virtual void OnExecute();
    virtual void OnAfterExecute();
    virtual void OnBeforeUndo();
    virtual void OnUndo();
    virtual void OnAfterUndo();
    virtual void OnBeforeRedo();
    virtual void OnRedo();
    virtual void OnAfterRedo();

    // Makes the two commands partners, each knowing the other's document.
    static void Pair(CCompoundCommand* first, CCompoundCommand* second);
    CCompoundCommand* GetPartner() const { return partner; }

protected:
    // Runs the partner's own Execute with its hooks off.
    void ExecutePartner();
    // Undoes (or redoes) the partner through its document's history when it
    // is the next command to undo (redo) there.
    void UndoPartnerIfNext();
    void RedoPartnerIfNext();

    CCompoundCommand* partner = nullptr;
    CQuibelDocCore* partnerDocument = nullptr;
    BOOL hooksEnabled = TRUE;

    class CHooksOff;
};

// The copies, inserted into the target document; its Execute first runs
// the removal in the source document.
class CCompoundInsertCommand : public CCompoundCommand
{
public:
    CCompoundInsertCommand(CQuibelDocCore* document, const CQbObjectVector& copies,
        CQbObject* folder, CQbObject* before);

    // When the insertion fails after the partner took the nodes out of the
    // source document, the partner is undone before the error passes on,
    // so the source document keeps its nodes.
    void Execute() override;
    void OnBeforeExecute() override;
    // Throws "CCommandExecuteError" when the folder takes no children.
    void OnExecute() override;
    void OnUndo() override;
    void OnAfterUndo() override;
    void OnBeforeRedo() override;
    void OnRedo() override;
    CString GetCommandName() const override;

private:
    CQbObject* folder;
    CQbObject* before;
    bool partnerExecuted = false;
};

// The source nodes, taken out of the source document.
class CCompoundRemoveCommand : public CCompoundCommand
{
public:
    CCompoundRemoveCommand(CQuibelDocCore* document, const CQbObjectVector& objects);

    // Throws "CCommandExecuteError" when a node is not in its parent's list.
    void OnExecute() override;
    void OnAfterExecute() override;
    void OnBeforeUndo() override;
    void OnUndo() override;
    void OnAfterRedo() override;
    void OnRedo() override;
    CString GetCommandName() const override;

private:
    CObjectPositionVector positions;
};
