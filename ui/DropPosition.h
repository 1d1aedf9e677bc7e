// Where a drop lands relative to the item under the cursor: the kind part of
// a view's drag-and-drop hit test, whose other part is the item.
#pragma once

enum DropPosition
{
    // No target.
    DROP_NONE = 0,
    // Insert before the item's node.
    DROP_BEFORE = 1,
    // Onto the item: into it when it is a container.
    DROP_ONTO = 2,
    // Insert after the item's node.
    DROP_AFTER = 3,
};
