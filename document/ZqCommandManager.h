// A history of executed commands with a current position: the commands
// before it are done, those from it on are undone and can be redone. Undo
// and redo step to the next significant command, taking insignificant ones
// on the way. A limit bounds the history around the position.
#pragma once

#include "document/MacroCommand.h"

class CZqCommandManager : public CMacroCommand
{
public:
    // `limit` 0 or below keeps every command.
    explicit CZqCommandManager(int limit);

    // Appends a command its creator has already executed, after deleting
    // the commands that could be redone, then trims the history.
    BOOL Add(CCommand* command) override;
    // Nothing: whoever builds a command executes it before adding it.
    void Execute() override;
    BOOL CanUndo() override;
    // Throws CCommandUndoError without a command to undo; a command's own
    // error passes through after the position has moved past it.
    void Undo() override;
    BOOL CanRedo() override;
    void Redo() override;
    CString GetName() const override;
    virtual void RedoThrough(CCommand* target);
    virtual void UndoThrough(CCommand* target);

    // The command the next Undo or Redo would stop at; null when none.
    CCommand* GetUndoTarget() const;
    CCommand* GetRedoTarget() const;
    // Deletes the commands at `from` to `to` (inclusive), newest first. A bad
    // range is reported in a message box and deletes nothing.
    void DeleteRange(int from, int to);
    // Keeps `limit` commands around the position: limit - limit / 2 before
    // it and limit / 2 from it on, moved to fit in the history.
    void TrimHistory();
    // Deletes every command, newest first.
    void Clear();

    int GetPosition() const { return position; }
    int GetCount() const { return static_cast<int>(commands.size()); }
    CCommand* GetCommand(int index) const { return commands.at(static_cast<std::size_t>(index)); }

    // The owner may change it and then calls TrimHistory.
    int limit;

protected:
    int position = 0;
};
