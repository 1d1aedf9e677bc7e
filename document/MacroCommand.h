// An ordered list of commands, oldest first. While open it collects
// commands; once closed it is undone and redone as one command.
#pragma once

#include "document/Command.h"

#include <vector>

class CMacroCommand : public CAbstractCommand
{
public:
    CMacroCommand();
    // Deletes the commands still listed (an owner normally clears first).
    ~CMacroCommand() override;
    CMacroCommand(const CMacroCommand&) = delete;
    CMacroCommand& operator=(const CMacroCommand&) = delete;

    // FALSE once closed (the command is not taken). Otherwise the newest
    // command may merge it; else it is appended, after taking the newest
    // command into itself when it absorbs that one. Taken commands belong to
    // the list.
    BOOL Add(CCommand* command) override;
    void Execute() override;
    BOOL CanUndo() override;
    // Undoes the commands newest first.
    void Undo() override;
    BOOL CanRedo() override;
    // Redoes the commands oldest first.
    void Redo() override;
    void Invalidate() override;
    BOOL IsSignificant() override;
    // Destroys a command that the list gave up.
    virtual void DeleteCommand(CCommand* command);
    virtual void Close();
    virtual BOOL IsOpen();

    // Null for an empty list.
    CCommand* GetLast() const;

protected:
    BOOL open = TRUE;
    std::vector<CCommand*> commands;
};
