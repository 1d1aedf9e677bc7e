// The entry states searched by default, in the order the search dialog lists
// them: normal, updated, checking, downloading, time-out, error.
#pragma once

#include "foundation/StringUtils.h"

IntVector GetDefaultSearchStates();
