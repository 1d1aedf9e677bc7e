/*
 * Gives every undoable command its common base: CAbstractCommand checks and flips the done and
 * valid flags so that undo and redo alternate, and the error classes keep a text that HasOwnText
 * tells apart from the default texts.
 */
#include "document/Command.h"

CCommand::~CCommand() = default;

CString CCommand::GetName() const
{
    return CString();
}

BOOL CAbstractCommand::Add(CCommand* /*command*/)
{
    return FALSE;
}

BOOL CAbstractCommand::CanExecute()
{
    return TRUE;
}

void CAbstractCommand::Execute()
{
    if (!CanExecute())
        throw CCommandExecuteError();
}

BOOL CAbstractCommand::CanUndo()
{
    return valid && done;
}

void CAbstractCommand::Undo()
{
    if (!CanUndo())
        throw CCommandUndoError();
    // Cleared here, before a derived Undo does its work, so an undo that throws still leaves the
    // command counted as undone.
    done = FALSE;
}

BOOL CAbstractCommand::CanRedo()
{
    return valid && !done;
}

void CAbstractCommand::Redo()
{
    if (!CanRedo())
        throw CCommandRedoError();
    done = TRUE;
}

void CAbstractCommand::Invalidate()
{
    valid = FALSE;
}

BOOL CAbstractCommand::Absorbs(CCommand* /*previous*/)
{
    return FALSE;
}

BOOL CAbstractCommand::IsSignificant()
{
    return TRUE;
}

CCommandError::CCommandError(const CString& message)
    : message(message)
{
}

CCommandError::~CCommandError() = default;

BOOL CCommandError::HasOwnText() const
{
    // Each default message is its class name: CCommandUndoError() holds "CCommandUndoError" and so
    // gives FALSE.
    for (const char* className :
        {"CCommandError", "CCommandExecuteError", "CCommandUndoError", "CCommandRedoError"}) {
        if (message == className)
            return FALSE;
    }
    return TRUE;
}

CCommandExecuteError::CCommandExecuteError(const CString& message)
    : CCommandError(message)
{
}

CCommandUndoError::CCommandUndoError(const CString& message)
    : CCommandError(message)
{
}

CCommandRedoError::CCommandRedoError(const CString& message)
    : CCommandError(message)
{
}
