/*
 * Clears, node by node, each field whose reset flag is set, then swaps in the chosen request or
 * judgement bits of the check flags.
 */
#include "model/ChangeStateOptions.h"

void ChangeStateOptions::Apply(const CQbObjectVector& nodes) const
{
    for (CQbObject* node : nodes) {
        if (resetIcon)
            node->SetState(STATE_NORMAL);
        if (resetUpdateTime)
            node->SetUpdateTime(0);
        if (resetCode)
            node->SetCheckCode(0);
        if (resetSize)
            node->SetCheckSize(0);
        if (resetInformation)
            node->SetCheckMessage("");
        if (resetMatch)
            node->SetPropertyString("MATCH", "", "");
        if (resetSavedLocation)
            node->SetPropertyString("PATH", "", "");
        // Keeps the judgement bits and replaces the request bits; the judgement step below reads
        // the method after this write.
        if (changeRequest)
            node->SetMethod((node->GetMethod() & METHOD_JUDGE_MASK) + requestBits);
        if (changeJudgement)
            node->SetMethod((node->GetMethod() & METHOD_REQUEST_MASK) + judgementBits);
    }
}
