/*
 * Tests the toolbar catalogue: the button table and its command list, the conversions between
 * stored layouts of positions and command ids, and ToolBarButtonTable lookups and button building.
 * Separators are -1 in both forms, and the conversions drop entries they cannot resolve.
 */
#include "foundation/ToolBarCatalogue.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(ToolBarCatalogueTest, TheTableHoldsTwentyButtonsImagedByPosition)
{
    std::vector<TBBUTTON> buttons = GetToolBarButtonTable();
    ASSERT_EQ(buttons.size(), 20u);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // Each button's image index equals its position; only position 5 is a check button, and
        // only position 11 has dwData 1.
        EXPECT_EQ(buttons[i].iBitmap, static_cast<int>(i));
        EXPECT_EQ(buttons[i].fsState, TBSTATE_ENABLED);
        EXPECT_EQ(buttons[i].fsStyle, i == 5 ? BTNS_CHECK : BTNS_BUTTON) << i;
        EXPECT_EQ(buttons[i].dwData, i == 11 ? 1u : 0u) << i;
    }
    IntVector commands = GetToolBarCommandList();
    EXPECT_EQ(commands.front(), 57600);
    EXPECT_EQ(commands[5], 32781);
    EXPECT_EQ(commands[12], 32923);
    EXPECT_EQ(commands.back(), 32898);
    // Every button of the default layout is in the catalogue.
    IntVector positions = ToolBarCommandsToIndices(GetDefaultToolBarIndexes(), commands);
    // The round trip gives back the default layout only if no entry was dropped on the way.
    EXPECT_EQ(ToolBarIndicesToCommands(positions, commands), GetDefaultToolBarIndexes());
}

TEST(ToolBarCatalogueTest, ConversionsKeepSeparatorsAndDropUnknownEntries)
{
    const IntVector ids = {100, 200, 300, 200};
    // For four ids, 4 and -2 are out of range and dropped while -1 is kept: {0,-1,3,4,-2,2} gives
    // 100, -1, 200, 300.
    EXPECT_EQ(ToolBarIndicesToCommands({0, -1, 3, 4, -2, 2}, ids), (IntVector {100, -1, 200, 300}));
    // A duplicate id maps to its first position, so 200 gives 1, not 3; the unknown 999 is
    // dropped.
    EXPECT_EQ(ToolBarCommandsToIndices({200, -1, 999, 300, -1}, ids), (IntVector {1, -1, 2, -1}));
    EXPECT_EQ(ToolBarIndicesToCommands({}, ids), IntVector());
    // A table built from the button list gives back the same command ids in the same order.
    EXPECT_EQ(ToolBarButtonTable(GetToolBarButtonTable()).GetCommandIDs(), GetToolBarCommandList());
}

TEST(ToolBarCatalogueTest, TheTableGivesTheRecordsOfALayout)
{
    const ToolBarButtonTable table(GetToolBarButtonTable());
    // GetButton(-1) yields a separator record with command 0.
    const TBBUTTON separator = table.GetButton(-1);
    EXPECT_EQ(separator.fsStyle, TBSTYLE_SEP);
    EXPECT_EQ(separator.idCommand, 0);
    EXPECT_EQ(table.GetButton(32907).iBitmap, 11);
    EXPECT_EQ(table.GetButton(32907).dwData, 1u);
    EXPECT_EQ(table.GetEntry(5).idCommand, 32781);
    // GetButton throws for an unknown command, whereas BuildButtons below skips one.
    EXPECT_THROW(table.GetButton(99999), std::invalid_argument);

    // A stored layout: positions, -1 for a separator; unknown ones dropped.
    const IntVector ids = table.GetCommandIDs();
    EXPECT_EQ(ToolBarIndicesToCommands({0, 1, -1, 99}, ids), (IntVector {57600, 57601, -1}));
    EXPECT_EQ(ToolBarCommandsToIndices({32907, -1, 12345, 57600}, ids), (IntVector {11, -1, 0}));

    const std::vector<TBBUTTON> buttons = table.BuildButtons({57601, 12345, -1, 32898});
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0].iBitmap, 1);
    EXPECT_EQ(buttons[1].fsStyle, TBSTYLE_SEP);
    EXPECT_EQ(buttons[2].idCommand, 32898);
    // A default-constructed table knows no commands, so it builds nothing.
    EXPECT_TRUE(ToolBarButtonTable().BuildButtons({57600}).empty());
}

} // namespace
