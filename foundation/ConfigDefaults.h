// Fixed column and search lists that serve as defaults of the settings, and
// the builders of the settings' numbered key names. Each call gives a new list.
#pragma once

#include "foundation/StringUtils.h"
#include "platform/text/CString.h"

#include <map>

// Columns of the entry list: score, title, URL, comment, updated.
IntVector GetDefaultColumnIDs();
// Their widths while the user has left none (column id to pixels of the
// design's font).
std::map<int, int> GetDefaultMainListWidths();
// Columns of the search-result list: location, title, URL, comment.
IntVector GetSearchListColumnIDs();
// Columns of the check-result list: updated, location, title, URL, comment.
IntVector GetResultListColumnIDs();
// Columns searched by default: title, URL, URL to check, comment.
IntVector GetDefaultSearchTargetColumnIDs();
IntVector GetDefaultSearchOptions();

// "File0" to "File4".
CString FormatRecentFileKey(int slot);
// "MainListWidth9" for the list "MainList" and the column 9.
CString FormatListWidthKey(const char* listName, int columnId);
