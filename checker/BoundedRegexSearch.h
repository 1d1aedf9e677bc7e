// The first match of a regular expression in a text from the network, found
// in bounded time.
//
// CRegManager's retry limit stops a pattern that backtracks without end, but
// not one whose loops the engine runs without backtracking: "<a[^>]*>" over a
// megabyte of "<a href=x" without a ">" scans to the end of the text from
// each of a hundred thousand starts and takes minutes. Here the engine looks
// at the clock before each match attempt and gives up once the time limit has
// passed; a search given up counts as no match and is logged. Within one
// attempt the retry limit still ends runaway backtracking.
#pragma once

#include "foundation/RegManager.h"
#include "platform/WinTypes.h"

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

// Ordinary templates over pages of megabytes finish within milliseconds; a
// second leaves a wide margin on a loaded machine and is still a short wait
// for the user who tests a template.
constexpr DWORD kRegexSearchTimeLimit = 1000;

// The option letters are CRegManager's. "g" changes nothing: only the first
// match is looked for. `match` is filled only when the outcome is Found.
BoundedSearchOutcome SearchFirstMatch(const std::string& subject, const std::string& pattern,
    const char* options, CBoundedMatch& match, DWORD timeLimit = kRegexSearchTimeLimit);
