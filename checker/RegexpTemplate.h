// Update detection by regular expression: a pattern applied to a page's text,
// whose first match a format turns into a result text, usually a date-time.
// Templates are named, ready-made pattern and format pairs kept in the file
// "regex.txt" of the program's "conf" folder; each carries a sample text and
// the time the sample must give, so that a template proves itself on loading.
//
// Every search is bounded in time (BoundedRegexSearch.h): a search cut off
// counts as no match and is logged.
#pragma once

#include "checker/RegexpSearchSettings.h"
#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <cstdint>
#include <utility>
#include <vector>

struct RegexpTemplate
{
    CString title;
    // Ruby syntax, as CRegManager reads it.
    CString pattern;
    // Expanded against the first match ("$1" and the like) into a date-time text.
    CString format;
    CString sample;
    // Seconds since 1970 that the sample must give; -1 when unset.
    std::int32_t sampleTime = -1;
};

using RegexpTemplateList = std::vector<RegexpTemplate>;

struct RegexpSearchResult
{
    // The text of the first match; empty when there is none.
    CString matched;
    // Byte offsets of the match in the converted text (no meaning without one).
    int start = 0;
    int end = 0;
    // The format expanded against the first match.
    CString text;
    // Seconds since 1970 read from `text` when the settings ask for a time;
    // -1 otherwise or when the text is no date-time.
    std::int32_t time = -1;
    // The search was given up at its time limit. A caller that applies the
    // same settings again to a growing text can stop trying.
    BOOL cutOff = FALSE;
};

// The valid templates of the file in file order. An invalid line shows
// "不正な行です %d, %s" (its index among all lines from 0, the line) and is
// skipped; a file that cannot be read gives an empty list without a message.
RegexpTemplateList LoadRegexpTemplates(const CString& path);

// A line of five tab-separated fields: title, sample, sample time (read like
// atoi), pattern, format. TRUE when there are exactly five (an empty field
// does not count) and the template proves itself.
BOOL ParseTemplateLine(const CString& line, RegexpTemplate& regexpTemplate);

// TRUE when every text is filled in, the sample time is not negative and the
// pattern and format turn the sample into that time.
BOOL IsRegexpTemplateValid(const RegexpTemplate& regexpTemplate);

// The format expanded against the first match of the pattern in the subject
// (converted to Shift_JIS first); empty when there is no match. `range`, when
// given and there is a match, receives the match's first byte offset and the
// offset after it. `global` would look for every match; only the first is
// ever expanded, so it changes nothing.
CString RegexpExpand(const CString& subject, const CString& pattern, const CString& format,
    BOOL global, const CString& options, std::pair<int, int>* range = nullptr);

// One judgement of a text by the settings. The text is converted to
// Shift_JIS (and to half-width when the settings say so) before the search.
RegexpSearchResult ApplyRegexpTemplate(const RegexpSearchSettings& settings, const CString& text);

// TRUE when the judgement found a match and a result text, and, when the
// settings ask for a time, a time.
BOOL IsMatchResultValid(const RegexpSearchSettings& settings, const RegexpSearchResult& result);
