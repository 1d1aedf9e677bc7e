// The catalogue of the 27 report columns every list of nodes chooses from
// (ids 0 to 26): each column's title, alignment and the text it shows for a
// node, and the column layouts built from id lists and stored widths.
#pragma once

#include "foundation/QuibelConfig.h"
#include "foundation/StringUtils.h"
#include "platform/text/CString.h"
#include "ui/ColumnLayout.h"

class CQbObject;

// The number of catalogue columns: ids 0 to kColumnCount - 1.
constexpr int kColumnCount = 27;

class CColumnManager
{
public:
    virtual ~CColumnManager() = default;

    // Columns that show a node property have "*" before their name; an id
    // outside the catalogue has an empty title and text.
    CString GetColumnTitle(int id) const;
    bool IsRightAligned(int id) const;
    // The password column shows the stored, transformed text.
    CString GetColumnText(const CQbObject* node, int id) const;

    // The width is the map's value for the id, -1 when the map has none.
    CColumnRecord MakeColumn(int id, int subItem, const CQuibelConfig::WidthMap& widths) const;
    // One record per id in list order; see GetColumnSubItem.
    CColumnLayout MakeLayout(const IntVector& ids, const CQuibelConfig::WidthMap& widths) const;
};

// Created on first use, destroyed at exit.
CColumnManager& GetColumnManager();

// The id's position in a copy of the list with id 0 moved to the front: the
// title is always the control's column 0 (its cell carries the icon and is
// edited in place), while its display position stays where the list puts it.
int GetColumnSubItem(const IntVector& ids, int id);
