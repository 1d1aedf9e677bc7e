/*
 * Builds the main toolbar's button records from kButtonCommands, and converts between stored
 * layouts of positions and live layouts of command ids. GetToolBarButtonTable gives each command
 * an enabled record whose image is its position. ToolBarButtonTable looks records up by command,
 * so a layout becomes the records a toolbar is filled with. Ids or positions that match no table
 * entry are dropped rather than reported, so a stored layout with unknown entries still loads.
 */
#include "foundation/ToolBarCatalogue.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Command ids of the buttons, in table (and image) order.
const int kButtonCommands[] = {
    57600, // new file
    57601, // open
    57603, // save
    32846, // back
    32847, // forward
    32781, // up one folder
    32863, // new favorite from the browser's page
    32891, // cut
    32892, // copy
    32906, // paste
    32802, // search
    32907, // properties
    32923, // next window
    32893, // change state
    32895, // check folders and sub-folders
    32896, // check folder
    32897, // check
    32902, // download
    32827, // stop check
    32898, // show next updated entry in the browser
};

// Position 5 of kButtonCommands, command 32781, gets BTNS_CHECK; every other button gets
// BTNS_BUTTON.
constexpr int kCheckButton = 5;
// Position 11, command 32907, gets dwData 1; all other buttons get 0.
constexpr int kButtonWithItemData = 11;

} // namespace

ToolBarButtonTable::ToolBarButtonTable(const std::vector<TBBUTTON>& buttons)
    : m_buttons(buttons)
{
}

void ToolBarButtonTable::AddButton(
    int image, int command, BYTE state, BYTE style, DWORD_PTR data, INT_PTR text)
{
    TBBUTTON button {};
    button.iBitmap = image;
    button.idCommand = command;
    button.fsState = state;
    button.fsStyle = style;
    button.dwData = data;
    button.iString = text;
    m_buttons.push_back(button);
}

IntVector ToolBarButtonTable::GetCommandIDs() const
{
    IntVector ids;
    for (const TBBUTTON& button : m_buttons)
        ids.push_back(button.idCommand);
    return ids;
}

TBBUTTON ToolBarButtonTable::GetEntry(int position) const
{
    // at() throws std::out_of_range for a position past the end, and also for a negative one,
    // which the cast turns into a huge index.
    return m_buttons.at(static_cast<std::size_t>(position));
}

TBBUTTON ToolBarButtonTable::GetButton(int command) const
{
    // -1 is tested before the search, so a table record with command -1 would never be returned.
    if (command == -1) {
        TBBUTTON separator {};
        separator.fsStyle = TBSTYLE_SEP;
        return separator;
    }
    // A linear search, so when a command appears twice the first record wins.
    for (const TBBUTTON& button : m_buttons) {
        if (button.idCommand == command)
            return button;
    }
    throw std::invalid_argument("no toolbar button for the command");
}

std::vector<TBBUTTON> ToolBarButtonTable::BuildButtons(const IntVector& layout) const
{
    std::vector<TBBUTTON> buttons;
    for (int command : layout) {
        try {
            // A -1 in the layout never throws, since GetButton builds the separator itself.
            buttons.push_back(GetButton(command));
        } catch (const std::invalid_argument&) {
            // A stored button that this version no longer has.
        }
    }
    return buttons;
}

IntVector ToolBarIndicesToCommands(const IntVector& positions, const IntVector& commandIds)
{
    IntVector commands;
    // Positions {0, -1, 25} with the 20 ids of GetToolBarCommandList give {57600, -1}: 25 lies
    // outside the list and is dropped.
    for (int position : positions) {
        if (position == -1)
            commands.push_back(-1);
        else if (position >= 0 && position < static_cast<int>(commandIds.size()))
            commands.push_back(commandIds[static_cast<std::size_t>(position)]);
    }
    return commands;
}

IntVector ToolBarCommandsToIndices(const IntVector& commands, const IntVector& tableIds)
{
    IntVector positions;
    for (int command : commands) {
        if (command == -1) {
            positions.push_back(-1);
            continue;
        }
        // Commands {57601, -1, 99} against the table's ids give {1, -1}: std::find returns the
        // first match, and 99 is dropped.
        auto it = std::find(tableIds.begin(), tableIds.end(), command);
        if (it != tableIds.end())
            positions.push_back(static_cast<int>(it - tableIds.begin()));
    }
    return positions;
}

std::vector<TBBUTTON> GetToolBarButtonTable()
{
    int position = 0;
    ToolBarButtonTable table;
    for (int command : kButtonCommands) {
        table.AddButton(position, command, TBSTATE_ENABLED,
            position == kCheckButton ? BTNS_CHECK : BTNS_BUTTON,
            position == kButtonWithItemData ? 1 : 0, 0);
        ++position;
    }
    return table.GetButtons();
}

IntVector GetToolBarCommandList()
{
    // Builds the whole table only to read its ids back, so the list keeps the order of
    // kButtonCommands.
    return ToolBarButtonTable(GetToolBarButtonTable()).GetCommandIDs();
}

IntVector GetDefaultToolBarIndexes()
{
    return {57600, 57601, 57603, -1, 32846, 32847, 32781, -1, 32863, 32891, 32892, 32906, 32802,
        32907, 32923, 32893, -1, 32895, 32896, 32897, 32902, 32827, 32898};
}
