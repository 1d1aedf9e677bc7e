// The main toolbar's catalogue of buttons and the conversions between the
// stored layout (button positions in the catalogue, -1 for a separator) and
// the live layout (command ids, -1 for a separator).
#pragma once

#include "foundation/StringUtils.h"
#include "platform/WinToolBar.h"

#include <vector>

class ToolBarButtonTable
{
public:
    explicit ToolBarButtonTable(const std::vector<TBBUTTON>& buttons);

    // The command ids of the buttons in table order.
    IntVector GetCommandIDs() const;
    const std::vector<TBBUTTON>& GetButtons() const { return m_buttons; }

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
