/*
 * Collects commands into one undo step: while open, Add merges each into the newest or appends it.
 * After Close, Undo and Redo run the whole list after the base class's own step. The destructor
 * deletes what is still listed, newest first.
 */
#include "document/MacroCommand.h"

#include <algorithm>

CMacroCommand::CMacroCommand() = default;

CMacroCommand::~CMacroCommand()
{
    for (auto it = commands.rbegin(); it != commands.rend(); ++it)
        delete *it;
}

BOOL CMacroCommand::Add(CCommand* command)
{
    if (!open)
        return FALSE;
    if (commands.empty()) {
        commands.push_back(command);
        return TRUE;
    }
    // The newest command gets the first chance to take the new one, so a run of similar edits can
    // become one entry; only when it refuses is the new command appended.
    if (commands.back()->Add(command))
        return TRUE;
    if (command->Absorbs(commands.back()))
        commands.pop_back();
    commands.push_back(command);
    return TRUE;
}

void CMacroCommand::Execute()
{
    CAbstractCommand::Execute();
    for (CCommand* command : commands)
        command->Execute();
}

BOOL CMacroCommand::CanUndo()
{
    // An open list is still collecting, so it can be neither undone nor redone until Close.
    return !open && valid && done;
}

void CMacroCommand::Undo()
{
    CAbstractCommand::Undo();
    for (auto it = commands.rbegin(); it != commands.rend(); ++it)
        (*it)->Undo();
}

BOOL CMacroCommand::CanRedo()
{
    return !open && valid && !done;
}

void CMacroCommand::Redo()
{
    CAbstractCommand::Redo();
    for (CCommand* command : commands)
        command->Redo();
}

void CMacroCommand::Invalidate()
{
    for (auto it = commands.rbegin(); it != commands.rend(); ++it)
        (*it)->Invalidate();
    valid = FALSE;
}

BOOL CMacroCommand::IsSignificant()
{
    return std::any_of(commands.begin(), commands.end(),
        [](CCommand* command) { return command->IsSignificant(); });
}

void CMacroCommand::DeleteCommand(CCommand* command)
{
    delete command;
}

void CMacroCommand::Close()
{
    open = FALSE;
}

BOOL CMacroCommand::IsOpen()
{
    return open;
}

CCommand* CMacroCommand::GetLast() const
{
    return commands.empty() ? nullptr : commands.back();
}
