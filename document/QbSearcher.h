// Finds nodes below a place of a document: by keywords over chosen columns
// (and the text of each node's saved page), restricted to chosen states; it
// also lists nodes that share an address and aliases that lost their
// original. It only reads the tree.
#pragma once

#include "foundation/StringUtils.h"
#include "model/QbObject.h"
#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <vector>

// The search options, as stored in "SearchOptions".
constexpr int SEARCH_OPTION_SUBFOLDERS = 0;
constexpr int SEARCH_OPTION_ALIASES = 1;
constexpr int SEARCH_OPTION_PAGE_TEXT = 2;
constexpr int SEARCH_OPTION_MATCH_CASE = 3;
constexpr int SEARCH_OPTION_REGEX = 4;

class CQbSearcher
{
public:
    // The text of the node's saved page with its line breaks dropped;
    // empty when it has none or the file cannot be read.
    virtual CString GetPageFileText(const CQbObject* node) const;
    CQbSearcher();
    virtual ~CQbSearcher();
    // The place itself, then its children (or, with the subfolders option,
    // all its descendants), without the generated results of virtual
    // folders; empty without a place.
    virtual CQbObjectVector Collect() const;

    // Derives the five flags from `optionIds`.
    void UpdateOptionFlags();
    BOOL HasOption(int optionId) const;
    // The candidates that match, in candidate order.
    CQbObjectVector Search();
    // The candidates whose address another candidate shares, sorted by
    // address (exact bytes; aliases only with the aliases option).
    CQbObjectVector FindDuplicateURLs() const;
    // The candidates that are aliases without an original, whatever the
    // states, keywords and options.
    CQbObjectVector FindBrokenLinks() const;
    // The state test, then every keyword must match one of the node's texts.
    BOOL Matches(const CQbObject* node) const;
    // The non-empty texts of the chosen columns, then the saved page's text.
    CStringVector GetSearchTexts(const CQbObject* node) const;
    // An empty word matches; a pattern that does not compile matches
    // nothing.
    BOOL WordMatches(const CString& word, const CString& text) const;

    CString keyword;
    int searchMode;
    BOOL includeAliases;
    BOOL searchPageText;
    BOOL ignoreCase;
    BOOL useRegex;
    CQbObject* location = nullptr;
    std::vector<int> columnIds;
    std::vector<int> states;
    std::vector<int> optionIds;

private:
    // Keywords and texts are lower-cased for a plain search without case.
    bool LowersTexts() const;
    // The keywords, lower-cased when LowersTexts.
    CStringVector PreparedKeywords() const;
    BOOL StateMatches(const CQbObject* node) const;
    // GetSearchTexts into a list whose room is used again.
    void GatherSearchTexts(const CQbObject* node, CStringVector& texts) const;
    // `texts` is room for the node's texts.
    BOOL AllWordsMatch(
        const CStringVector& words, const CQbObject* node, CStringVector& texts) const;
    // Both texts as LowersTexts prepares them.
    BOOL PreparedWordMatches(const CString& word, const CString& text) const;
};
