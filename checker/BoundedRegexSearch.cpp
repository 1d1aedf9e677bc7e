#include "checker/BoundedRegexSearch.h"

#include "checker/CheckerLog.h"
#include "foundation/StringUtils.h"

#include <oniguruma.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>

namespace {

using Clock = std::chrono::steady_clock;

// Backtracking steps allowed for one match attempt, as CRegManager allows.
constexpr unsigned long kRetryLimitInMatch = 10'000'000;

// Oniguruma may read a few bytes past a character cut off at the end of the
// text, so it gets the text followed by zero bytes (as in CRegManager).
constexpr std::size_t kEnginePadding = 8;

// How much of a pattern a log line shows.
constexpr int kLoggedPatternLength = 80;

struct RegexDeleter
{
    void operator()(regex_t* regex) const { onig_free(regex); }
};
using RegexPtr = std::unique_ptr<regex_t, RegexDeleter>;

struct RegionDeleter
{
    void operator()(OnigRegion* region) const { onig_region_free(region, 1); }
};
using RegionPtr = std::unique_ptr<OnigRegion, RegionDeleter>;

struct MatchParamDeleter
{
    void operator()(OnigMatchParam* param) const { onig_free_match_param(param); }
};
using MatchParamPtr = std::unique_ptr<OnigMatchParam, MatchParamDeleter>;

struct OptionLetters
{
    OnigOptionType options = ONIG_OPTION_MULTILINE;
    RegEncoding encoding = RegEncoding::ShiftJIS;
    OnigEncoding engineEncoding = ONIG_ENCODING_SJIS;
};

// The letters CRegManager reads: "s", "e", "u" choose the encoding (the last
// one wins), "i" ignores case; a dot always matches a line break.
OptionLetters ReadOptionLetters(const char* letters)
{
    OptionLetters read;
    for (const char* p = letters ? letters : ""; *p; ++p) {
        if (*p == 's') {
            read.encoding = RegEncoding::ShiftJIS;
            read.engineEncoding = ONIG_ENCODING_SJIS;
        } else if (*p == 'e') {
            read.encoding = RegEncoding::EucJP;
            read.engineEncoding = ONIG_ENCODING_EUC_JP;
        } else if (*p == 'u') {
            read.encoding = RegEncoding::Utf8;
            read.engineEncoding = ONIG_ENCODING_UTF8;
        } else if (*p == 'i') {
            read.options |= ONIG_OPTION_IGNORECASE;
        }
    }
    return read;
}

const OnigUChar* Bytes(const std::string& text)
{
    return reinterpret_cast<const OnigUChar*>(text.data());
}

RegexPtr Compile(const std::string& pattern, const OptionLetters& letters)
{
    regex_t* compiled = nullptr;
    int result = onig_new(&compiled, Bytes(pattern), Bytes(pattern) + pattern.size(),
        letters.options, letters.engineEncoding, ONIG_SYNTAX_DEFAULT, nullptr);
    RegexPtr regex(compiled);
    if (result != ONIG_NORMAL)
        regex.reset();
    return regex;
}

// The pattern behind a callout that runs before every match attempt. The
// group around it neither captures nor changes what the pattern means: it
// only keeps a top-level "|" from leaving the callout to one branch. An
// extended-mode comment at the end of the pattern would swallow the closing
// parenthesis; a line break ends such a comment and is blank space there.
RegexPtr CompileWithClockCheck(const std::string& pattern, const OptionLetters& letters)
{
    for (const char* close : {")", "\n)"}) {
        RegexPtr regex = Compile("(?{clock})(?:" + pattern + close, letters);
        if (regex)
            return regex;
    }
    return nullptr;
}

int CheckClock(OnigCalloutArgs*, void* userData)
{
    const Clock::time_point* deadline = static_cast<const Clock::time_point*>(userData);
    return Clock::now() > *deadline ? ONIG_ABORT : ONIG_CALLOUT_SUCCESS;
}

void LogCutOff(const std::string& pattern)
{
    CString line;
    line.Format("正規表現「%s」の検索を時間内に終えられないため打ち切りました",
        static_cast<const char*>(MbcsLeft(CString(pattern), kLoggedPatternLength)));
    WriteCheckerLog(line);
}

} // namespace

BoundedSearchOutcome SearchFirstMatch(const std::string& subject, const std::string& pattern,
    const char* options, CBoundedMatch& match, DWORD timeLimit)
{
    // CRegManager initialises the engine, once for the whole process.
    CRegManager engineReady;
    const OptionLetters letters = ReadOptionLetters(options);
    // The pattern alone decides whether it is valid: the wrapped form could
    // accept a pattern with an unbalanced parenthesis.
    if (!Compile(pattern, letters))
        return BoundedSearchOutcome::BadPattern;
    RegexPtr regex = CompileWithClockCheck(pattern, letters);
    if (!regex)
        return BoundedSearchOutcome::BadPattern;

    MatchParamPtr param(onig_new_match_param());
    RegionPtr region(onig_region_new());
    if (!param || !region)
        throw std::bad_alloc();
    onig_initialize_match_param(param.get());
    onig_set_retry_limit_in_match_of_match_param(param.get(), kRetryLimitInMatch);
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeLimit);
    onig_set_progress_callout_of_match_param(param.get(), CheckClock);
    onig_set_callout_user_data_of_match_param(param.get(), &deadline);

    std::string text;
    text.reserve(subject.size() + kEnginePadding);
    text += subject;
    text.append(kEnginePadding, '\0');
    const int length = static_cast<int>(subject.size());
    const OnigUChar* begin = Bytes(text);
    const OnigUChar* end = begin + length;
    int result = onig_search_with_param(
        regex.get(), begin, end, begin, end, region.get(), ONIG_OPTION_NONE, param.get());
    if (result == ONIG_MISMATCH)
        return BoundedSearchOutcome::NotFound;
    if (result < 0) {
        // The clock, the retry limit or the engine ended the search.
        LogCutOff(pattern);
        return BoundedSearchOutcome::CutOff;
    }
    match.encoding = letters.encoding;
    match.region.start.assign(region->beg, region->beg + region->num_regs);
    match.region.end.assign(region->end, region->end + region->num_regs);
    for (std::vector<int>* offsets : {&match.region.start, &match.region.end}) {
        for (int& offset : *offsets)
            offset = std::min(offset, length);
    }
    return BoundedSearchOutcome::Found;
}
