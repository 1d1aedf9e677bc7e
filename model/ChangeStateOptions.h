// What the state-change command resets on each chosen node, and the check
// flags it sets on them. The dialog fills the record; the document applies
// it.
#pragma once

#include "model/QbObject.h"
#include "platform/WinTypes.h"

struct ChangeStateOptions
{
    BOOL resetIcon = TRUE;
    BOOL resetSavedLocation = TRUE;
    BOOL resetUpdateTime = TRUE;
    BOOL resetCode = TRUE;
    BOOL resetSize = TRUE;
    BOOL resetInformation = TRUE;
    BOOL changeRequest = FALSE;
    BOOL changeJudgement = FALSE;
    BOOL resetMatch = TRUE;
    // Bits 0-1 (HEAD, GET) of the check flags set by changeRequest.
    std::int32_t requestBits = METHOD_DEFAULT & METHOD_REQUEST_MASK;
    // Bits 2-4 (date, size, expression) set by changeJudgement; the dialog
    // offers no expression judgement, so a change always clears bit 16.
    std::int32_t judgementBits = METHOD_DEFAULT & METHOD_JUDGE_MASK;
    // 0 the chosen nodes, 1 with their children, 2 with all they contain.
    int scope = 2;

    // Applies the record to every node of the list, in order.
    void Apply(const CQbObjectVector& nodes) const;
};
