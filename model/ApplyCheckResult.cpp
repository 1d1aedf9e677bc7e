#include "model/ApplyCheckResult.h"

#include "foundation/UrlParts.h"
#include "model/CheckResult.h"
#include "model/QbObject.h"

void ApplyCheckResult(CQbObject* node, const CCheckResult& result)
{
    if (!node)
        return;
    if ((result.requestKind == REQUEST_HEAD && !HasMethodFlag(node, METHOD_HEAD))
        || (result.requestKind == REQUEST_GET && !HasMethodFlag(node, METHOD_GET)))
        return;
    if (IsNotModifiedStatus(result.httpStatus)) {
        node->SetState(STATE_NORMAL);
        return;
    }
    std::int32_t state;
    if (result.resultCode == RESULT_OK)
        state = node->GetUpdateTime() < result.time ? STATE_UPDATED : STATE_NORMAL;
    else if (result.resultCode == RESULT_ERRORTIMEOUT)
        state = STATE_TIMEOUT;
    else
        state = STATE_ERROR;
    node->SetState(state);
    node->SetCheckMessage(result.message);
    node->SetCheckCode(result.httpStatus);
    if (IsNormalOrUpdated(state) && result.time > 0) {
        node->SetUpdateTime(result.time);
        // A page behind a login that moved to another server is still
        // checked at the address the user gave: its credentials must not
        // follow it there.
        if (!result.finalUrl.IsEmpty()
            && (!node->IsNeedAuthentication() || IsSameOrigin(result.finalUrl, node->GetURL())))
            node->SetCheckURL(result.finalUrl);
        // A matched text that cannot stand beside the node's other settings
        // (it and one of them end in a backslash) is still the check message;
        // an older match must not pass for this one.
        if (!result.message.IsEmpty() && result.message != REGEX_SEARCH_FAILED_MESSAGE
            && !node->SetPropertyString("MATCH", result.message, ""))
            node->SetPropertyString("MATCH", "", "");
        node->SetCheckSize(result.size);
    }
}
