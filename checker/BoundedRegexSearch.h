// Regular expressions over text from the network, in bounded time.
//
// CRegManager's retry limit stops a pattern that backtracks without end, but
// not one whose loops the engine runs without backtracking: "<a[^>]*>" over a
// megabyte of "<a href=x" without a ">" scans to the end of the text from
// each of a hundred thousand starts and takes minutes. Here the engine looks
// at the clock before each match attempt and gives up once the deadline has
// passed.
//
// One attempt alone can take seconds too: a greedy loop that runs over
// megabytes, then backtracks through them. So an attempt starts with small
// limits on its backtracking and on the engine's stack; one that reaches a
// limit is run again with it doubled, as long as the clock says a run twice
// as long still ends before the deadline, up to CRegManager's retry limit.
// A long but ordinary match still succeeds; a hostile one is given up near
// the deadline instead of seconds after it.
//
// The callers decide what a search given up means and log it in their terms.
#pragma once

#include "foundation/RegManager.h"
#include "platform/WinTypes.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

enum class BoundedSearchOutcome
{
    Found,
    NotFound,
    BadPattern,
    CutOff
};

struct CBoundedMatch
{
    // The groups of the first match; group 0 is the whole match.
    CRegRegion region;
    // The encoding the option letters chose, for expanding formats.
    RegEncoding encoding = RegEncoding::ShiftJIS;
};

// When the searches bounded by it give up; one deadline can bound a series
// of searches that together make one result.
using SearchDeadline = std::chrono::steady_clock::time_point;
SearchDeadline DeadlineAfter(DWORD milliseconds);
// The time the expressions over one page from the network may take
// together. Such a page can make them scan the rest of the text from each of
// a great many places ("<a href=x" repeated without a ">"). Ordinary pages
// take a fraction of a second per megabyte even on a loaded machine (about a
// second in a build with sanitizers); the limit leaves them several times
// that, so only a page whose work grows faster than its size is given up.
SearchDeadline DeadlineForPage(std::size_t pageBytes);

// While it lives, the searches of this thread also give up as soon as
// `stopped` is set: a run being stopped does not wait for a worker's
// searches to reach their deadline.
class CSearchStop
{
public:
    explicit CSearchStop(const std::atomic<bool>& stopped);
    ~CSearchStop();
    CSearchStop(const CSearchStop&) = delete;
    CSearchStop& operator=(const CSearchStop&) = delete;

    // The stop this thread watches is set: other long work over a page
    // gives up as the searches do.
    static bool IsSet();

private:
    const std::atomic<bool>* m_previous;
};

// The option letters are CRegManager's. "g" changes nothing: only the first
// match is looked for. `match` is filled only when the outcome is Found.
BoundedSearchOutcome SearchFirstMatch(const std::string& subject, const std::string& pattern,
    const char* options, CBoundedMatch& match, SearchDeadline deadline);

// What CRegManager::ReplaceWithCallback does with "g": every match, from
// left to right, replaced by the text the callback gives for it. The subject
// changes only when the outcome is Found; the callback is called as each
// match is found, so a search given up may have called it for the matches
// before.
BoundedSearchOutcome ReplaceEveryMatch(std::string& subject, const std::string& pattern,
    CRegCallback& callback, const char* options, SearchDeadline deadline);
