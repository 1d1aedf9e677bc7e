// Allowed ranges of the numeric settings that the settings record repairs:
// the lowest and the highest allowed value, both allowed.
#pragma once

#include <utility>

std::pair<int, int> GetCheckThreadCountRange();
std::pair<int, int> GetSaveThreadCountRange();
// Milliseconds.
std::pair<int, int> GetTimeoutRange();
std::pair<int, int> GetCommandLimitRange();
