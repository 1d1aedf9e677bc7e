// Undoable commands: whatever changes a document, or moves through a view's
// history, is an object that is executed once by whoever built it, then
// undone and redone. Failures are thrown, never returned.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

class CCommand
{
public:
    virtual ~CCommand();
    // Offers a further command; TRUE when this one merged it.
    virtual BOOL Add(CCommand* command) = 0;
    virtual BOOL CanExecute() = 0;
    virtual void Execute() = 0;
    virtual BOOL CanUndo() = 0;
    virtual void Undo() = 0;
    virtual BOOL CanRedo() = 0;
    virtual void Redo() = 0;
    // The command can no longer be undone or redone.
    virtual void Invalidate() = 0;
    // TRUE when this command takes the previous command of a list into itself.
    virtual BOOL Absorbs(CCommand* previous) = 0;
    // FALSE for a command that is only undone and redone together with a
    // significant neighbour.
    virtual BOOL IsSignificant() = 0;
    virtual CString GetName() const;
};

// The two state flags. A new command counts as done: it is executed before
// anyone can undo it. A derived command does its own work after the base
// step, so the flags have changed even when that work throws, and a history
// steps past a command that failed.
class CAbstractCommand : public CCommand
{
public:
    BOOL Add(CCommand* command) override;
    BOOL CanExecute() override;
    // Throws CCommandExecuteError when CanExecute is FALSE.
    void Execute() override;
    BOOL CanUndo() override;
    // Throws CCommandUndoError when CanUndo is FALSE; else done becomes FALSE.
    void Undo() override;
    BOOL CanRedo() override;
    // Throws CCommandRedoError when CanRedo is FALSE; else done becomes TRUE.
    void Redo() override;
    void Invalidate() override;
    BOOL Absorbs(CCommand* previous) override;
    BOOL IsSignificant() override;

protected:
    BOOL done = TRUE;
    BOOL valid = TRUE;
};

// Thrown by value, caught by reference; the text is shown to the user.
class CCommandError
{
public:
    explicit CCommandError(const CString& message);
    virtual ~CCommandError();
    CString GetMessage() const { return message; }
    // FALSE for the framework's own texts, which are the class names and
    // mean nothing to a user; TRUE for a command's words of its own.
    BOOL HasOwnText() const;

private:
    CString message;
};

class CCommandExecuteError : public CCommandError
{
public:
    explicit CCommandExecuteError(const CString& message = "CCommandExecuteError");
};

class CCommandUndoError : public CCommandError
{
public:
    explicit CCommandUndoError(const CString& message = "CCommandUndoError");
};

class CCommandRedoError : public CCommandError
{
public:
    explicit CCommandRedoError(const CString& message = "CCommandRedoError");
};
