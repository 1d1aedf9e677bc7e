/*
 * Returns the default states in the dialog's order, so state 5 comes before state 4.
 */
#include "foundation/DefaultSearchStates.h"

IntVector GetDefaultSearchStates()
{
    return {0, 1, 2, 3, 5, 4};
}
