/*
 * Holds the worker's judgement steps that need no protocol type: which requests a node gets, the
 * early-stop settings and header sent with them, the login used, and how an answer is read as an
 * update. A HEAD answer is judged by date, then size; a GET answer by date, expression, then size.
 * The first of these that decides sets the result's time.
 */
#include "checker/QbCheckerThread.h"

#include "checker/RegexpTemplate.h"
#include "foundation/ARACrypt.h"
#include "foundation/DateTimeUtils.h"
#include "platform/time/WinTime.h"

namespace {

std::int32_t Now()
{
    return static_cast<std::int32_t>(Time64());
}

bool JudgeByDate(const CQbObject& node, const CCheckResult& result)
{
    return HasMethodFlag(&node, METHOD_DATE) && result.time > 0;
}

// Always decides: a size it cannot compare, or the size of the last check,
// keeps the node's update time.
bool JudgeBySize(const CQbObject& node, CCheckResult& result)
{
    if (!HasMethodFlag(&node, METHOD_SIZE))
        return false;
    // Example: a size below 1, or 4096 against a stored 4096, keeps the update time; 5120 against
    // a stored 4096 sets the time to now.
    const bool same = result.size < 1 || result.size == node.GetCheckSize();
    result.time = same ? node.GetUpdateTime() : Now();
    return true;
}

} // namespace

std::vector<std::int32_t> GetLinkCheckMethods(std::int32_t forcedMethod, const CQbObject& node)
{
    // A forced kind replaces the node's choice, even for a node that allows neither HEAD nor GET.
    if (forcedMethod != 0)
        return {forcedMethod};
    std::vector<std::int32_t> methods;
    if (HasMethodFlag(&node, METHOD_HEAD))
        methods.push_back(REQUEST_HEAD);
    if (HasMethodFlag(&node, METHOD_GET))
        methods.push_back(REQUEST_GET);
    return methods;
}

RegexpSearchSettings GetEarlyStopSettings(const CQbObject& node)
{
    // Only then may the protocol stop at the first match; otherwise it gets settings without an
    // expression and reads on.
    if (HasMethodFlag(&node, METHOD_REGEX) && !HasMethodFlag(&node, METHOD_SIZE)
        && node.GetMatchIndex() == 0)
        return GetMatchSettings(node);
    return RegexpSearchSettings();
}

CString GetConditionalHeader(const CQbObject& node, std::int32_t method)
{
    CString header;
    if (method == REQUEST_GET && node.GetUpdateTime() > 0)
        header.Format("If-Modified-Since: %s", FormatHttpDate(node.GetUpdateTime()).GetString());
    return header;
}

void GetLinkCheckCredentials(
    const CQbObject& node, const CString& passwordKey, CString& user, CString& password)
{
    user.Empty();
    password.Empty();
    // The check URL may be where an earlier check was sent on by another
    // server: the credentials are for the server the user named.
    if (!node.IsNeedAuthentication()
        || !IsSameOrigin(RemoveUrlFragment(node.GetCheckURLOrURL()), node.GetURL()))
        return;
    user = node.GetUser();
    password = node.GetPassword();
    // The stored password is turned back to plain text with the key the worker read on the
    // user-interface thread.
    ARACrypt().TransformString(passwordKey, password);
}

BOOL JudgeLinkCheckResult(const CQbObject& node, std::int32_t method, CCheckResult& result)
{
    if (result.resultCode != RESULT_OK)
        return FALSE;
    if (method == REQUEST_HEAD)
        return HasMethodFlag(&node, METHOD_HEAD)
            && (JudgeByDate(node, result) || JudgeBySize(node, result));
    return HasMethodFlag(&node, METHOD_GET)
        && (JudgeByDate(node, result) || DetectUpdateByRegexp(node, result)
            || JudgeBySize(node, result));
}

void DropBodyUnlessKept(const CCheckerConfig* config, CCheckResult& result)
{
    // A null config keeps the body.
    if (config && !config->keepBodies)
        result.body = std::vector<BYTE>();
}

BOOL DetectUpdateByRegexp(const CQbObject& node, CCheckResult& result)
{
    if (result.resultCode != RESULT_OK || !HasMethodFlag(&node, METHOD_REGEX))
        return FALSE;
    const CString text(
        reinterpret_cast<const char*>(result.body.data()), static_cast<int>(result.body.size()));
    if (text.IsEmpty())
        return FALSE;
    const RegexpSearchSettings settings = GetMatchSettings(node);
    const RegexpSearchResult match = ApplyRegexpTemplate(settings, text);
    // Stays -1 when nothing usable matched. With time conversion, a match.time below 0 also ends
    // in the failure message.
    std::int32_t time = -1;
    if (settings.convertTime) {
        time = match.time;
    } else if (!match.text.IsEmpty()) {
        result.message = match.text;
        time = match.text == node.GetMatch() ? node.GetUpdateTime() : Now();
    }
    if (time < 0) {
        result.message = REGEX_SEARCH_FAILED_MESSAGE;
        return FALSE;
    }
    result.time = time;
    return TRUE;
}
