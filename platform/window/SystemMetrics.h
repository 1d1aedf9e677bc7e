// System metrics from the primary screen of the Qt session.
#pragma once

#include "platform/WinTypes.h"

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

// The width or height of the primary screen in pixels; 0 for another index
// and when there is no screen.
int GetSystemMetrics(int index);
