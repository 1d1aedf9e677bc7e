/*
 * Keeps the commands in the base macro's list, with `position` between the done and the undone
 * ones. Add drops what could be redone, appends, then trims to the limit. Undo and Redo walk from
 * the position to the nearest significant command. While `open` is false, both fall back to the
 * base macro and its `valid` and `done` flags.
 */
#include "document/ZqCommandManager.h"

#include "platform/dialogs/MessageBox.h"

CZqCommandManager::CZqCommandManager(int limit)
    : limit(limit)
{
    TrimHistory();
}

BOOL CZqCommandManager::Add(CCommand* command)
{
    // With nothing to redo, `position` equals the count, so `from` exceeds `to` and nothing is
    // deleted.
    DeleteRange(position, GetCount() - 1);
    const BOOL added = CMacroCommand::Add(command);
    position = GetCount();
    TrimHistory();
    // While `open`, the add counts as accepted whatever the base answered.
    return open ? TRUE : added;
}

void CZqCommandManager::Execute() { }

BOOL CZqCommandManager::CanUndo()
{
    if (!open)
        return valid && done;
    CCommand* target = GetUndoTarget();
    return target && target->CanUndo();
}

void CZqCommandManager::Undo()
{
    if (!open) {
        CMacroCommand::Undo();
        return;
    }
    CCommand* target = GetUndoTarget();
    // No significant command lies before the position.
    if (!target)
        throw CCommandUndoError();
    UndoThrough(target);
}

BOOL CZqCommandManager::CanRedo()
{
    if (!open)
        return valid && !done;
    CCommand* target = GetRedoTarget();
    return target && target->CanRedo();
}

void CZqCommandManager::Redo()
{
    if (!open) {
        CMacroCommand::Redo();
        return;
    }
    CCommand* target = GetRedoTarget();
    if (!target)
        throw CCommandRedoError();
    RedoThrough(target);
}

CString CZqCommandManager::GetName() const
{
    return "CZqCommandManager";
}

void CZqCommandManager::UndoThrough(CCommand* target)
{
    // The position moves first: a command whose undo throws counts as
    // undone, as its own flag does.
    while (position > 0) {
        --position;
        CCommand* command = commands[static_cast<std::size_t>(position)];
        command->Undo();
        if (command == target)
            break;
    }
}

void CZqCommandManager::RedoThrough(CCommand* target)
{
    while (position < GetCount()) {
        CCommand* command = commands[static_cast<std::size_t>(position)];
        ++position;
        command->Redo();
        if (command == target)
            break;
    }
}

CCommand* CZqCommandManager::GetUndoTarget() const
{
    for (int i = position - 1; i >= 0; --i) {
        CCommand* command = commands[static_cast<std::size_t>(i)];
        if (command->IsSignificant())
            return command;
    }
    return nullptr;
}

CCommand* CZqCommandManager::GetRedoTarget() const
{
    for (int i = position; i < GetCount(); ++i) {
        CCommand* command = commands[static_cast<std::size_t>(i)];
        if (command->IsSignificant())
            return command;
    }
    return nullptr;
}

void CZqCommandManager::DeleteRange(int from, int to)
{
    const int count = GetCount();
    if (from > to)
        return;
    CString message;
    if (from < 0 || from > count) {
        message.Format("Invalid nFrom %d, (%d)\n", from, count);
        AfxMessageBox(message, MB_OK);
        return;
    }
    if (to < 0 || to >= count) {
        message.Format("Invalid nTo %d, (%d)\n", to, count);
        AfxMessageBox(message, MB_OK);
        return;
    }
    // Erasing from the end keeps the lower indices valid during the loop.
    for (int i = to; i >= from; --i) {
        CCommand* command = commands[static_cast<std::size_t>(i)];
        command->Invalidate();
        commands.erase(commands.begin() + i);
        DeleteCommand(command);
    }
    // Example: position 7, range 2 to 4 deleted, position becomes 4; a position inside the range
    // moves to its start.
    if (position > to)
        position -= to - from + 1;
    else if (position >= from)
        position = from;
}

void CZqCommandManager::TrimHistory()
{
    const int count = GetCount();
    if (limit <= 0 || count <= limit)
        return;
    const int half = limit / 2;
    // Example: limit 5, count 10, position 8: half 2, start 5, end 9. Indices 0 to 4 are deleted
    // and the position becomes 3, leaving three commands before it and two from it on. Limit 4,
    // position 1: start -1 shifts to 0 and end to 3.
    int start = position - half - (limit % 2 != 0 ? 1 : 0);
    int end = position + half - 1;
    if (start < 0) {
        end -= start;
        start = 0;
    }
    if (end >= count) {
        start -= end - (count - 1);
        end = count - 1;
    }
    DeleteRange(end + 1, count - 1);
    DeleteRange(0, start - 1);
}

void CZqCommandManager::Clear()
{
    while (!commands.empty()) {
        CCommand* command = commands.back();
        commands.pop_back();
        command->Invalidate();
        DeleteCommand(command);
    }
    // Every command is gone, so nothing is left to undo or redo.
    position = 0;
}
