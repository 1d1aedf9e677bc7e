/*
 * Tests for the undo history (CZqCommandManager) and for macro commands, driven by CLogCommand,
 * which appends each execute, undo, redo, invalidate and delete to a shared log so the tests can
 * compare the exact order of calls. The history takes ownership of every command added to it, and
 * the tests follow its position, the count of done commands, through undo, redo, adds, trimming,
 * range deletes and clearing. Range errors show a message box, which CMessageBoxScript captures
 * for the test to read back. Macro tests check that a closed macro replays its children in order
 * and that its newest child can merge or absorb commands.
 */
#include "document/MacroCommand.h"
#include "document/ZqCommandManager.h"

#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// A command that writes what happens to it into a shared log.
class CLogCommand : public CAbstractCommand
{
public:
    // The log is held by reference, so it must outlive the command, including when the history
    // deletes it later. A command built with significant false is grouped with its significant
    // neighbour on undo.
    CLogCommand(const std::string& name, Strings& log, bool significant = true)
        : name(name)
        , log(log)
        , significant(significant)
    {
    }
    // Logging the deletion shows when the history or macro frees a command and in what order.
    ~CLogCommand() override { log.push_back("delete " + name); }

    void Execute() override
    {
        // The base call runs before the log entry, so the done and undone flags change first.
        CAbstractCommand::Execute();
        log.push_back("execute " + name);
    }
    void Undo() override
    {
        // The base Undo has already flipped the flags when failUndo throws, which is why a failed
        // undo still leaves the command redoable.
        CAbstractCommand::Undo();
        log.push_back("undo " + name);
        if (failUndo)
            throw CCommandUndoError("undo of " + CString(name.c_str()) + " failed");
    }
    void Redo() override
    {
        CAbstractCommand::Redo();
        log.push_back("redo " + name);
    }
    void Invalidate() override
    {
        CAbstractCommand::Invalidate();
        log.push_back("invalidate " + name);
    }
    BOOL IsSignificant() override { return significant; }
    CString GetName() const override { return name.c_str(); }

    std::string name;
    Strings& log;
    bool significant;
    bool failUndo = false;
};

// Lists names from index 0 up, oldest first, so dropped commands show up missing at the front.
Strings Names(const CZqCommandManager& history)
{
    Strings names;
    for (int i = 0; i < history.GetCount(); ++i)
        names.push_back(history.GetCommand(i)->GetName().GetString());
    return names;
}

// Adds commands named "0", "1", ... up to count - 1.
void AddNumbered(CZqCommandManager& history, int count, Strings& log)
{
    // Each command's name is its index, so Names shows which indices survived a trim or delete.
    for (int i = 0; i < count; ++i)
        history.Add(new CLogCommand(std::to_string(i), log));
}

TEST(CommandFrameworkTest, NewHistoryHasNothingToUndoOrRedo)
{
    Strings log;
    CZqCommandManager history(10);
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.GetName(), "CZqCommandManager");
    // An empty history throws on Undo and Redo, and each error's message is its class name.
    try {
        history.Undo();
        FAIL() << "undo of an empty history";
    } catch (const CCommandUndoError& error) {
        EXPECT_EQ(error.GetMessage(), "CCommandUndoError");
    }
    try {
        history.Redo();
        FAIL() << "redo of an empty history";
    } catch (const CCommandRedoError& error) {
        EXPECT_EQ(error.GetMessage(), "CCommandRedoError");
    }
}

TEST(CommandFrameworkTest, AbstractCommandFlagsFollowUndoAndRedo)
{
    Strings log;
    CLogCommand command("a", log);
    // A new command counts as done.
    EXPECT_TRUE(command.CanUndo());
    EXPECT_FALSE(command.CanRedo());
    EXPECT_THROW(command.Redo(), CCommandRedoError);
    command.Undo();
    EXPECT_FALSE(command.CanUndo());
    EXPECT_TRUE(command.CanRedo());
    EXPECT_THROW(command.Undo(), CCommandUndoError);
    command.Redo();
    // After Invalidate, neither Undo nor Redo is possible.
    command.Invalidate();
    EXPECT_FALSE(command.CanUndo());
    EXPECT_FALSE(command.CanRedo());
    EXPECT_EQ((Strings {"undo a", "redo a", "invalidate a"}), log);
}

TEST(CommandFrameworkTest, AddingAfterUndoDeletesTheCommandsThatCouldBeRedoneNewestFirst)
{
    Strings log;
    CZqCommandManager history(10);
    history.Add(new CLogCommand("A", log));
    history.Add(new CLogCommand("B", log));
    history.Add(new CLogCommand("C", log));
    // Two undos leave the position at 1, so C and B are redoable. Adding D invalidates and deletes
    // them newest first, and the position becomes 2, the new count.
    history.Undo();
    history.Undo();
    log.clear();
    history.Add(new CLogCommand("D", log));
    EXPECT_EQ((Strings {"invalidate C", "delete C", "invalidate B", "delete B"}), log);
    EXPECT_EQ((Strings {"A", "D"}), Names(history));
    EXPECT_EQ(history.GetPosition(), 2);
    EXPECT_TRUE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
}

TEST(CommandFrameworkTest, UndoAndRedoWalkThePosition)
{
    Strings log;
    // A limit of 0 never trims. After three adds the position is 3, and two undos bring it to 1:
    // the undo target is the last done command and the redo target the first undone one.
    CZqCommandManager history(0);
    AddNumbered(history, 3, log);
    log.clear();
    history.Undo();
    history.Undo();
    EXPECT_EQ(history.GetPosition(), 1);
    EXPECT_EQ(history.GetUndoTarget(), history.GetCommand(0));
    EXPECT_EQ(history.GetRedoTarget(), history.GetCommand(1));
    history.Redo();
    EXPECT_EQ(history.GetPosition(), 2);
    EXPECT_EQ((Strings {"undo 2", "undo 1", "redo 1"}), log);
}

TEST(CommandFrameworkTest, TheEleventhAddDropsTheOldestCommand)
{
    Strings log;
    // The eleventh add pushes the count to 11, over the limit of 10, so the oldest, "0", is
    // deleted. Count and position are both 10.
    CZqCommandManager history(10);
    AddNumbered(history, 11, log);
    EXPECT_EQ(history.GetCount(), 10);
    EXPECT_EQ(history.GetPosition(), 10);
    EXPECT_EQ(Names(history).front(), "1");
    EXPECT_EQ(log.back(), "delete 0");
}

// A history of `count` commands "0", "1", ... with `position` of them done,
// trimmed to `limit`.
struct TrimCase
{
    int limit;
    int count;
    int position;
    Strings kept;
    int keptPosition;
};

void PrintTo(const TrimCase& c, std::ostream* out)
{
    *out << "limit " << c.limit << ", " << c.count << " commands, position " << c.position;
}

// PrintTo gives each parameter a readable name in failure messages.
class TrimHistoryTest : public testing::TestWithParam<TrimCase>
{
};

TEST_P(TrimHistoryTest, KeepsTheWindowAroundThePosition)
{
    const TrimCase& c = GetParam();
    Strings log;
    // Builds with no limit so nothing is trimmed while adding, undoes down to the position, then
    // sets the limit and trims once.
    CZqCommandManager history(0);
    AddNumbered(history, c.count, log);
    for (int i = c.count; i > c.position; --i)
        history.Undo();
    history.limit = c.limit;
    history.TrimHistory();
    EXPECT_EQ(c.kept, Names(history));
    EXPECT_EQ(history.GetPosition(), c.keptPosition);
}

// Worked case: limit 3, 10 commands, position 5 keeps "3", "4", "5", so the position becomes 5 - 3
// = 2. With limit 4 and position 9 the window would run past "9", so it shifts to "6".."9" and the
// position is 9 - 6 = 3.
INSTANTIATE_TEST_SUITE_P(Cases, TrimHistoryTest,
    testing::Values(
        // Just after an add: the two oldest go.
        TrimCase {10, 12, 12, {"2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}, 10},
        // Limit lowered while four could be redone: two done and one to redo stay.
        TrimCase {3, 10, 5, {"3", "4", "5"}, 2},
        // The window cannot start before the first command.
        TrimCase {4, 10, 1, {"0", "1", "2", "3"}, 1},
        // Nor end after the last.
        TrimCase {4, 10, 9, {"6", "7", "8", "9"}, 3},
        // No limit keeps everything.
        TrimCase {0, 5, 2, {"0", "1", "2", "3", "4"}, 2},
        TrimCase {-3, 5, 2, {"0", "1", "2", "3", "4"}, 2}));

TEST(CommandFrameworkTest, AnUndoThatThrowsCountsAsUndone)
{
    Strings log;
    CZqCommandManager history(10);
    history.Add(new CLogCommand("A", log));
    CLogCommand* failing = new CLogCommand("B", log);
    failing->failUndo = true;
    history.Add(failing);
    history.Add(new CLogCommand("C", log));
    // The first undo takes C. The next one reaches B, whose CCommandUndoError is caught through
    // the CCommandError base.
    history.Undo();
    try {
        history.Undo();
        FAIL() << "the failing undo did not throw";
    } catch (const CCommandError& error) {
        EXPECT_EQ(error.GetMessage(), "undo of B failed");
    }
    // The position is already below the failed command and its flag agrees.
    EXPECT_EQ(history.GetPosition(), 1);
    EXPECT_TRUE(failing->CanRedo());
    log.clear();
    // The next undo goes straight to A without retrying B.
    history.Undo();
    EXPECT_EQ((Strings {"undo A"}), log);
    EXPECT_EQ(history.GetPosition(), 0);
}

TEST(CommandFrameworkTest, InsignificantCommandsGoWithTheirSignificantNeighbour)
{
    Strings log;
    CZqCommandManager history(0);
    // "before" is insignificant, so once "edit" is undone the only done command is insignificant
    // and CanUndo is false.
    history.Add(new CLogCommand("before", log, false));
    history.Add(new CLogCommand("edit", log));
    history.Add(new CLogCommand("after", log, false));
    log.clear();

    // Undo takes the insignificant command after the target with it.
    history.Undo();
    EXPECT_EQ((Strings {"undo after", "undo edit"}), log);
    EXPECT_EQ(history.GetPosition(), 1);
    // Only an insignificant command is left before the position.
    EXPECT_FALSE(history.CanUndo());

    // Redo stops at the target; the insignificant one after it stays undone.
    log.clear();
    history.Redo();
    EXPECT_EQ((Strings {"redo edit"}), log);
    EXPECT_EQ(history.GetPosition(), 2);
    EXPECT_FALSE(history.CanRedo());
    // "after" still lies past the position, yet there is no redo target because only insignificant
    // commands remain.
    EXPECT_EQ(history.GetRedoTarget(), nullptr);
}

TEST(CommandFrameworkTest, ABadRangeIsReportedAndDeletesNothing)
{
    struct
    {
        int from;
        int to;
        // A reversed range is ignored silently. Out-of-range ends are reported with the count of 5
        // in brackets. A "to" of 5 is refused, so both ends are inclusive indices in 0..4.
        const char* message; // null: no box
    } cases[] = {
        {3, 1, nullptr},
        {-1, 2, "Invalid nFrom -1, (5)\n"},
        {6, 7, "Invalid nFrom 6, (5)\n"},
        {1, 5, "Invalid nTo 5, (5)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
        Strings log;
        CZqCommandManager history(0);
        AddNumbered(history, 5, log);
        // Captures the boxes shown during DeleteRange, which the checks below read back.
        CMessageBoxScript boxes;
        history.DeleteRange(c.from, c.to);
        EXPECT_EQ(history.GetCount(), 5);
        if (!c.message) {
            EXPECT_EQ(boxes.Count(), 0u);
            continue;
        }
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, c.message);
        EXPECT_EQ(boxes.Shown()[0].type, static_cast<UINT>(MB_OK));
    }
}

TEST(CommandFrameworkTest, DeleteRangeMovesThePositionWithTheCommands)
{
    Strings log;
    CZqCommandManager history(0);
    AddNumbered(history, 6, log);
    history.Undo(); // position 5
    // Removes "1" and "2", both below the position, so the position falls from 5 to 3.
    history.DeleteRange(1, 2);
    EXPECT_EQ((Strings {"0", "3", "4", "5"}), Names(history));
    EXPECT_EQ(history.GetPosition(), 3);
    // Indices 2..3 are now "4" and "5"; the range covers the position, which ends at its start, 2.
    history.DeleteRange(2, 3); // takes the position's command
    EXPECT_EQ(history.GetPosition(), 2);
}

TEST(CommandFrameworkTest, ClearDeletesNewestFirst)
{
    Strings log;
    {
        CZqCommandManager history(0);
        AddNumbered(history, 2, log);
        log.clear();
        // Each command is invalidated before it is deleted, newest first.
        history.Clear();
        EXPECT_EQ(history.GetCount(), 0);
        EXPECT_EQ(history.GetPosition(), 0);
        EXPECT_EQ((Strings {"invalidate 1", "delete 1", "invalidate 0", "delete 0"}), log);
        // A history destroyed without Clear still deletes what it holds.
        history.Add(new CLogCommand("left", log));
    }
    // The log is declared outside the scope so it can record the deletion made by the history's
    // destructor.
    EXPECT_EQ(log.back(), "delete left");
}

TEST(CommandFrameworkTest, ClosedMacroCommandActsAsOneCommand)
{
    Strings log;
    CMacroCommand macro;
    macro.Add(new CLogCommand("a", log));
    macro.Add(new CLogCommand("b", log));
    // While open it collects and cannot be undone.
    EXPECT_FALSE(macro.CanUndo());
    EXPECT_THROW(macro.Undo(), CCommandUndoError);
    macro.Close();
    EXPECT_FALSE(macro.IsOpen());
    // "refused" lives on the stack; Add on a closed macro returns false.
    CLogCommand refused("refused", log);
    EXPECT_FALSE(macro.Add(&refused));
    EXPECT_EQ(macro.GetLast()->GetName(), "b");
    log.clear();

    macro.Execute();
    macro.Undo();
    macro.Redo();
    macro.Invalidate();
    // Children execute and redo in order, and undo and invalidate in reverse. After Invalidate the
    // macro cannot be redone.
    EXPECT_EQ((Strings {"execute a", "execute b", "undo b", "undo a", "redo a", "redo b",
                  "invalidate b", "invalidate a"}),
        log);
    EXPECT_FALSE(macro.CanRedo());
}

// Takes the previous command of a list into itself.
class CAbsorbingCommand : public CLogCommand
{
public:
    using CLogCommand::CLogCommand;
    // The absorbed command now belongs to this one, so it is deleted here.
    ~CAbsorbingCommand() override { delete absorbed; }
    BOOL Absorbs(CCommand* previous) override
    {
        // Taking the previous command and returning TRUE makes the macro replace "first" with this
        // command, as GetLast shows.
        absorbed = previous;
        return TRUE;
    }
    CCommand* absorbed = nullptr;
};

// Merges every further command.
class CMergingCommand : public CLogCommand
{
public:
    using CLogCommand::CLogCommand;
    ~CMergingCommand() override
    {
        for (CCommand* command : merged)
            delete command;
    }
    // Returning TRUE keeps the command; the macro hands a new child to its newest child, and
    // GetLast still shows "merging".
    BOOL Add(CCommand* command) override
    {
        merged.push_back(command);
        return TRUE;
    }
    std::vector<CCommand*> merged;
};

TEST(CommandFrameworkTest, TheNewestCommandMayMergeOrBeAbsorbed)
{
    Strings log;
    CMacroCommand macro;
    CLogCommand* first = new CLogCommand("first", log);
    macro.Add(first);
    CAbsorbingCommand* absorbing = new CAbsorbingCommand("absorbing", log);
    EXPECT_TRUE(macro.Add(absorbing));
    EXPECT_EQ(absorbing->absorbed, first);
    EXPECT_EQ(macro.GetLast(), absorbing);

    CMergingCommand* merging = new CMergingCommand("merging", log);
    macro.Add(merging);
    CLogCommand* merged = new CLogCommand("merged", log);
    EXPECT_TRUE(macro.Add(merged));
    EXPECT_EQ(macro.GetLast(), merging);
    EXPECT_EQ(merging->merged, std::vector<CCommand*> {merged});
    // Destroying the macro deletes "absorbing" and "merging", which delete
    // what they took; the sanitizer sees any leak or double delete.
}

} // namespace
