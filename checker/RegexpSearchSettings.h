// How an entry's page text is judged by a regular expression: the pattern,
// the format that turns its first match into a result text, and how that
// text is read. Kept in the entry's properties.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

class CQbObject;

struct RegexpSearchSettings
{
    // The pattern ("SEARCH"); an empty one judges nothing.
    CString search;
    // The format expanded against the first match ("REPLACE").
    CString replace;
    // "MATCHINDEX": which match was meant is not known; the judgement always
    // takes the first.
    int matchIndex = 0;
    // Option letters for the expression manager ("REGOPTION").
    CString options = "i";
    // Full-width letters and digits of the page read as half-width ("TOHAN").
    BOOL toHalfWidth = FALSE;
    // The result text is read as a date-time ("CONVERTTIME").
    BOOL convertTime = TRUE;
};

RegexpSearchSettings GetMatchSettings(const CQbObject& node);
