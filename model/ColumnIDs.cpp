/*
 * Builds the column ids 0 to 26 ascending, all of them or those a list lacks.
 */
#include "model/ColumnIDs.h"

#include <algorithm>

namespace {

constexpr std::int32_t kColumnCount = 27;

} // namespace

IntVector GetAllColumnIDs()
{
    IntVector ids;
    for (std::int32_t id = 0; id < kColumnCount; ++id)
        ids.push_back(id);
    return ids;
}

IntVector GetAbsentColumnIDs(const IntVector& ids)
{
    IntVector absent;
    for (std::int32_t id = 0; id < kColumnCount; ++id) {
        // Duplicates and ids outside 0-26 in `ids` are ignored.
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            absent.push_back(id);
    }
    return absent;
}
