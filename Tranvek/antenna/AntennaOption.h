// The antenna settings of one item, kept in its option text: whether it may
// appear on the antenna page, whether the items below it make up the page,
// and the author shown in its row. Default values are absent keys.
#pragma once

#include "foundation/StringUtils.h"
#include "platform/text/CString.h"

class CAntennaOption
{
public:
    static CAntennaOption Parse(const CString& optionText);
    // The property-list text of the values that differ from the defaults.
    CString Format() const;
    // "ANTENNATOP", "ANTENNATARGET", "ANTENNAAUTHOR".
    static CStringVector GetKeys();

    int target = 1; // non-zero: the item may appear on the page
    int top = 0; // non-zero: the items below this one make up the page
    CString author;
};
