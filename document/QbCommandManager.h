// The undo history of each open document and the final deletion of nodes
// that commands took out of a tree.
//
// A removed node stays allocated, so that an undo can put the very same node
// back, while any history of any document holds a command that lists it or
// a node of its subtree. The last history to let go deletes it: the cut/copy
// buffer is emptied first when it holds a part of it, aliases that still
// name it forget it, and while a link-check or page-save run is active the
// deletion waits for the run's end. Used on the user-interface thread only.
#pragma once

#include "document/ZqCommandManager.h"
#include "model/QbObject.h"

class CQuibelDocCore;

class CQbCommandManager : public CZqCommandManager
{
public:
    CQbCommandManager();
    // Deletes the commands left, with the nodes only they kept.
    ~CQbCommandManager() override;

    // While the command is added, older commands may go and take their
    // removed nodes with them; the command being added counts as holding
    // its nodes.
    BOOL Add(CCommand* command) override;
    // Deletes the removed nodes that only this command kept, then the command.
    void DeleteCommand(CCommand* command) override;

    // The name of the edit that Undo or Redo would reverse or repeat; empty
    // when there is none.
    CString GetUndoName() const;
    CString GetRedoName() const;

    // The command being added; null outside Add.
    CCommand* GetAddingCommand() const { return adding; }

private:
    CCommand* adding = nullptr;
};

// The "CommandLimit" setting as a history takes it: 1 to 99, any other value 10.
int CommandLimitSetting();
// The document's history, made on first use with the "CommandLimit" setting
// (1 to 99; any other value gives 10). Only the pointer is used as a key,
// never followed.
CQbCommandManager* GetCommandManager(CQuibelDocCore* document);
// Deletes the document's history and the nodes only it kept. The document
// calls it before it deletes its tree.
void RemoveCommandManager(CQuibelDocCore* document);
// At program exit: every history, then nodes still waiting for a run.
void RemoveAllCommandManagers();
// Deletes the node that left the tree of `document` (with its subtree),
// unless a command of any history still lists the node or a node below it;
// such a node is deleted when the last of those commands goes. TRUE when it
// was deleted now; while a run is active it is deleted at the run's end
// instead.
BOOL DeleteRemovedObject(CQbObject* object, CQuibelDocCore* document);
