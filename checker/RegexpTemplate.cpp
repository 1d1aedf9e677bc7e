#include "checker/RegexpTemplate.h"

#include "checker/BoundedRegexSearch.h"
#include "checker/CheckerLog.h"
#include "foundation/DateTimeParser.h"
#include "foundation/FileUtils.h"
#include "foundation/RegManager.h"
#include "foundation/StringUtils.h"
#include "foundation/TextEncoding.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/text/Numbers.h"

#include <string>

namespace {

// Ordinary templates over pages of megabytes finish within milliseconds; a
// second leaves a wide margin on a loaded machine and is still a short wait
// for the user who tests a template.
constexpr DWORD kTemplateSearchTimeLimit = 1000;

// How much of a pattern a log line shows.
constexpr int kLoggedPatternLength = 80;

// A template runs over text from the network: a search given up at its time
// limit counts as no match, and the log says so.
BoundedSearchOutcome SearchTemplatePattern(
    const std::string& subject, const CString& pattern, const char* options, CBoundedMatch& match)
{
    BoundedSearchOutcome outcome = SearchFirstMatch(
        subject, pattern.Str(), options, match, DeadlineAfter(kTemplateSearchTimeLimit));
    if (outcome == BoundedSearchOutcome::CutOff) {
        CString line;
        line.Format("正規表現「%s」の検索を時間内に終えられないため打ち切りました",
            static_cast<const char*>(MbcsLeft(pattern, kLoggedPatternLength)));
        WriteCheckerLog(line);
    }
    return outcome;
}

} // namespace

RegexpTemplateList LoadRegexpTemplates(const CString& path)
{
    RegexpTemplateList templates;
    CStringVector lines;
    if (!ReadTextLines(path, lines))
        return templates;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const CString& line = lines[i];
        if (line.IsEmpty() || line[0] == '#')
            continue;
        RegexpTemplate regexpTemplate;
        if (ParseTemplateLine(line, regexpTemplate)) {
            templates.push_back(regexpTemplate);
        } else {
            CString message;
            message.Format(
                "不正な行です %d, %s", static_cast<int>(i), static_cast<const char*>(line));
            AfxMessageBox(message, MB_OK);
        }
    }
    return templates;
}

BOOL ParseTemplateLine(const CString& line, RegexpTemplate& regexpTemplate)
{
    CStringVector fields = SplitString(line, "\t", TRUE);
    if (fields.size() != 5)
        return FALSE;
    regexpTemplate.title = fields[0];
    regexpTemplate.sample = fields[1];
    regexpTemplate.sampleTime = WinAtoi(fields[2]);
    regexpTemplate.pattern = fields[3];
    regexpTemplate.format = fields[4];
    return IsRegexpTemplateValid(regexpTemplate);
}

BOOL IsRegexpTemplateValid(const RegexpTemplate& regexpTemplate)
{
    if (regexpTemplate.title.IsEmpty() || regexpTemplate.pattern.IsEmpty()
        || regexpTemplate.format.IsEmpty() || regexpTemplate.sample.IsEmpty()
        || regexpTemplate.sampleTime < 0)
        return FALSE;
    CString text = RegexpExpand(
        regexpTemplate.sample, regexpTemplate.pattern, regexpTemplate.format, FALSE, "i");
    if (text.IsEmpty())
        return FALSE;
    std::int32_t time = TimeFromText(text);
    return time >= 0 && time == regexpTemplate.sampleTime ? TRUE : FALSE;
}

CString RegexpExpand(const CString& subject, const CString& pattern, const CString& format,
    BOOL /*global*/, const CString& options, std::pair<int, int>* range)
{
    const std::string converted = ToShiftJIS(subject.Str());
    CBoundedMatch match;
    if (SearchTemplatePattern(converted, pattern, options, match) != BoundedSearchOutcome::Found)
        return CString();
    if (range)
        *range = {match.region.start[0], match.region.end[0]};
    return CString(CRegMatch(converted, &match.region, match.encoding).Expand(format.Str()));
}

RegexpSearchResult ApplyRegexpTemplate(const RegexpSearchSettings& settings, const CString& text)
{
    RegexpSearchResult result;
    if (text.IsEmpty() || settings.search.IsEmpty())
        return result;
    // A MatchIndex other than 0 asks for every match, but the judgement only
    // ever reads the first, so the search stops there whatever it says.
    std::string converted = ToShiftJIS(text.Str());
    if (settings.toHalfWidth)
        converted = NormalizeWidth(converted);

    CBoundedMatch match;
    BoundedSearchOutcome outcome
        = SearchTemplatePattern(converted, settings.search, settings.options, match);
    if (outcome == BoundedSearchOutcome::CutOff)
        result.cutOff = TRUE;
    if (outcome != BoundedSearchOutcome::Found)
        return result;
    const int offset = match.region.start[0];
    const int length = match.region.end[0] - offset;
    if (offset < 0 || length < 1)
        return result;

    // The search keeps every offset inside the text.
    result.matched
        = converted.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    result.start = offset;
    result.end = offset + length;
    result.text
        = CRegMatch(converted, &match.region, match.encoding).Expand(settings.replace.Str());
    if (settings.convertTime)
        result.time = TimeFromText(result.text);
    return result;
}

BOOL IsMatchResultValid(const RegexpSearchSettings& settings, const RegexpSearchResult& result)
{
    if (result.matched.IsEmpty() || result.text.IsEmpty())
        return FALSE;
    return !settings.convertTime || result.time >= 0 ? TRUE : FALSE;
}
