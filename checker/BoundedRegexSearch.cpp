#include "checker/BoundedRegexSearch.h"

#include <oniguruma.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Backtracking steps allowed for one match attempt: at first, and at most,
// as CRegManager allows.
constexpr unsigned long kFirstRetryLimit = 100'000;
constexpr unsigned long kRetryLimitInMatch = 10'000'000;
// Entries of the engine's stack for one match attempt (a greedy loop takes
// one per character): at first, and at most, enough for a loop over the
// whole of the largest page a check reads.
constexpr unsigned int kFirstStackLimit = 100'000;
constexpr unsigned int kLargestStackLimit = 16 * 1024 * 1024;

// Oniguruma may read a few bytes past a character cut off at the end of the
// text, so it gets the text followed by zero bytes (as in CRegManager).
constexpr std::size_t kEnginePadding = 8;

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

// What stops this thread's searches besides their deadlines (CSearchStop).
thread_local const std::atomic<bool>* t_stopped = nullptr;

int CheckClock(OnigCalloutArgs*, void* userData)
{
    if (CSearchStop::IsSet())
        return ONIG_ABORT;
    const Clock::time_point* deadline = static_cast<const Clock::time_point*>(userData);
    return Clock::now() > *deadline ? ONIG_ABORT : ONIG_CALLOUT_SUCCESS;
}

// The limits of one match attempt, raised while the deadline allows.
class CAttemptLimits
{
public:
    explicit CAttemptLimits(OnigMatchParam* param)
        : m_param(param)
    {
        onig_set_retry_limit_in_match_of_match_param(m_param, m_retries);
        onig_set_match_stack_limit_size_of_match_param(m_param, m_stack);
    }

    // After a search that began at `began` ended at the limit `result`
    // names: doubles that limit when a search twice as long, with as much
    // again to spare, still ends before the deadline. FALSE when it cannot.
    bool Raise(int result, Clock::time_point began, SearchDeadline deadline)
    {
        const Clock::time_point now = Clock::now();
        if (now + (now - began) * 3 > deadline)
            return false;
        if (result == ONIGERR_RETRY_LIMIT_IN_MATCH_OVER && m_retries < kRetryLimitInMatch) {
            m_retries = std::min(m_retries * 2, kRetryLimitInMatch);
            onig_set_retry_limit_in_match_of_match_param(m_param, m_retries);
            return true;
        }
        if (result == ONIGERR_MATCH_STACK_LIMIT_OVER && m_stack < kLargestStackLimit) {
            m_stack = std::min(m_stack * 2, kLargestStackLimit);
            onig_set_match_stack_limit_size_of_match_param(m_param, m_stack);
            return true;
        }
        return false;
    }

private:
    OnigMatchParam* m_param;
    unsigned long m_retries = kFirstRetryLimit;
    unsigned int m_stack = kFirstStackLimit;
};

// The last bytes are ASCII: no character that the engine reads can begin
// there and run past the end.
bool EndsInAscii(const std::string& text)
{
    const std::size_t tail = std::min(text.size(), kEnginePadding);
    for (std::size_t i = text.size() - tail; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    }
    return true;
}

// Runs the search from the start of the subject and hands each match to
// `found`, which says whether to look for the next one. Matches follow each
// other as CRegManager finds them with "g": the next search starts where a
// match ended, and an empty match or one that reaches the end is the last.
template <typename OnMatch>
BoundedSearchOutcome SearchMatches(const std::string& subject, const std::string& pattern,
    const char* options, SearchDeadline deadline, OnMatch found)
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
    CAttemptLimits limits(param.get());
    onig_set_progress_callout_of_match_param(param.get(), CheckClock);
    onig_set_callout_user_data_of_match_param(param.get(), &deadline);

    // A copy of a large page is made only where the engine could read past
    // its end: after a character cut off there.
    std::string padded;
    if (!EndsInAscii(subject)) {
        padded.reserve(subject.size() + kEnginePadding);
        padded += subject;
        padded.append(kEnginePadding, '\0');
    }
    const int length = static_cast<int>(subject.size());
    const OnigUChar* begin = Bytes(padded.empty() ? subject : padded);
    const OnigUChar* end = begin + length;
    const OnigUChar* start = begin;
    bool any = false;
    for (;;) {
        const Clock::time_point began = Clock::now();
        int result = onig_search_with_param(
            regex.get(), begin, end, start, end, region.get(), ONIG_OPTION_NONE, param.get());
        if (result == ONIG_MISMATCH)
            break;
        // Searched again from the same start with more room.
        if ((result == ONIGERR_RETRY_LIMIT_IN_MATCH_OVER
                || result == ONIGERR_MATCH_STACK_LIMIT_OVER)
            && limits.Raise(result, began, deadline))
            continue;
        // The clock, a limit or the engine ended the search.
        if (result < 0)
            return BoundedSearchOutcome::CutOff;
        any = true;
        CRegRegion match;
        match.start.assign(region->beg, region->beg + region->num_regs);
        match.end.assign(region->end, region->end + region->num_regs);
        for (std::vector<int>* offsets : {&match.start, &match.end}) {
            for (int& offset : *offsets)
                offset = std::min(offset, length);
        }
        const int matchEnd = match.end[0];
        const bool empty = matchEnd == match.start[0];
        if (!found(std::move(match), letters.encoding) || empty || matchEnd >= length)
            break;
        start = begin + matchEnd;
    }
    return any ? BoundedSearchOutcome::Found : BoundedSearchOutcome::NotFound;
}

} // namespace

CSearchStop::CSearchStop(const std::atomic<bool>& stopped)
    : m_previous(t_stopped)
{
    t_stopped = &stopped;
}

CSearchStop::~CSearchStop()
{
    t_stopped = m_previous;
}

bool CSearchStop::IsSet()
{
    return t_stopped && t_stopped->load(std::memory_order_relaxed);
}

SearchDeadline DeadlineAfter(DWORD milliseconds)
{
    return Clock::now() + std::chrono::milliseconds(milliseconds);
}

SearchDeadline DeadlineForPage(std::size_t pageBytes)
{
    constexpr std::size_t kBaseMilliseconds = 2000;
    constexpr std::size_t kMillisecondsPerMegabyte = 2000;
    return DeadlineAfter(static_cast<DWORD>(
        kBaseMilliseconds + pageBytes * kMillisecondsPerMegabyte / (1024 * 1024)));
}

BoundedSearchOutcome SearchFirstMatch(const std::string& subject, const std::string& pattern,
    const char* options, CBoundedMatch& match, SearchDeadline deadline)
{
    return SearchMatches(
        subject, pattern, options, deadline, [&match](CRegRegion&& region, RegEncoding encoding) {
            match.region = std::move(region);
            match.encoding = encoding;
            return false;
        });
}

BoundedSearchOutcome ReplaceEveryMatch(std::string& subject, const std::string& pattern,
    CRegCallback& callback, const char* options, SearchDeadline deadline)
{
    // Each match is replaced as it is found: a page with millions of them
    // keeps no list of them. Room for a text that grows a little is taken
    // at once; what is never written to is never made resident.
    std::string result;
    result.reserve(subject.size() + subject.size() / 4 + 64);
    std::size_t position = 0;
    const BoundedSearchOutcome outcome = SearchMatches(
        subject, pattern, options, deadline, [&](CRegRegion&& region, RegEncoding encoding) {
            std::string replacement = callback.Format(CRegMatch(subject, &region, encoding));
            const std::size_t matchStart = static_cast<std::size_t>(region.start[0]);
            result.append(subject, position, matchStart - position);
            result += replacement;
            position = static_cast<std::size_t>(region.end[0]);
            return true;
        });
    if (outcome != BoundedSearchOutcome::Found)
        return outcome;
    result.append(subject, position, std::string::npos);
    subject = std::move(result);
    return BoundedSearchOutcome::Found;
}
