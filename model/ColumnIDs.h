// The list columns, ids 0 to 26, as the settings and the column dialog start
// from them.
#pragma once

#include "foundation/StringUtils.h"

// 0 to 26, ascending.
IntVector GetAllColumnIDs();
// The ids of 0 to 26 that `ids` lacks, ascending.
IntVector GetAbsentColumnIDs(const IntVector& ids);
