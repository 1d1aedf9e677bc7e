// The main toolbar's catalogue of buttons and the conversions between the
// stored layout (button positions in the catalogue, -1 for a separator) and
// the live layout (command ids, -1 for a separator).
#pragma once

#include "foundation/StringUtils.h"
#include "platform/ui/WinToolBar.h"

#include <vector>

class ToolBarButtonTable
{
public:
    ToolBarButtonTable() = default;
    explicit ToolBarButtonTable(const std::vector<TBBUTTON>& buttons);

    void AddButton(int image, int command, BYTE state, BYTE style, DWORD_PTR data, INT_PTR text);
    // The command ids of the buttons in table order.
    IntVector GetCommandIDs() const;
    const std::vector<TBBUTTON>& GetButtons() const { return m_buttons; }
    int GetCount() const { return static_cast<int>(m_buttons.size()); }
    // The record at a position inside the table.
    TBBUTTON GetEntry(int position) const;
    // -1 gives a separator record; a command of the table its record; any
    // other id throws std::invalid_argument.
    TBBUTTON GetButton(int command) const;
    // The records of a layout of command ids, in order; ids the table does
    // not hold are left out.
    std::vector<TBBUTTON> BuildButtons(const IntVector& layout) const;

private:
    std::vector<TBBUTTON> m_buttons;
};

// -1 stays -1, a position inside the command list gives its command id, any
// other value is dropped.
IntVector ToolBarIndicesToCommands(const IntVector& positions, const IntVector& commandIds);
// -1 stays -1, a command id gives its first position in the table's ids, an
// id not in the table is dropped.
IntVector ToolBarCommandsToIndices(const IntVector& commands, const IntVector& tableIds);

// The 20 buttons of the main toolbar; each button's image is its position.
std::vector<TBBUTTON> GetToolBarButtonTable();
// The command ids of GetToolBarButtonTable in table order.
IntVector GetToolBarCommandList();
// The default layout: 23 command ids with -1 for each separator.
IntVector GetDefaultToolBarIndexes();
