/*
 * Returns each range as a literal pair, built anew on every call.
 */
#include "foundation/ConfigRanges.h"

std::pair<int, int> GetCheckThreadCountRange()
{
    return {1, 10};
}

std::pair<int, int> GetSaveThreadCountRange()
{
    return {1, 3};
}

std::pair<int, int> GetTimeoutRange()
{
    return {1000, 360000};
}

std::pair<int, int> GetCommandLimitRange()
{
    return {1, 99};
}
