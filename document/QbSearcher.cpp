/*
 * Collect gathers the candidates below `location`, and Search, FindDuplicateURLs and
 * FindBrokenLinks each filter that list. The flags are derived from `optionIds` only by
 * UpdateOptionFlags, which only the constructor and Search call, so Matches and FindDuplicateURLs
 * use whatever flags the last such call left. A node matches when its state is in `states` and
 * each keyword is found in one of its gathered texts, as a substring or as a regular expression. A
 * plain search without case lower-cases the keywords once per search and each node's texts once
 * per node.
 */
#include "document/QbSearcher.h"

#include "document/ShellServices.h"
#include "foundation/FileUtils.h"
#include "foundation/QuibelConfig.h"
#include "foundation/RegManager.h"
#include "model/NodeLists.h"
#include "model/QbLink.h"
#include "model/QbObjectColumnComparator.h"

#include <algorithm>

namespace {

// Sorting on this column puts equal addresses next to each other, which the neighbour test in
// FindDuplicateURLs depends on.
constexpr std::int32_t kUrlColumn = 1;

CString LowerCopy(const CString& text)
{
    CString lower = text;
    LowerMbcsStdString(lower.Str());
    return lower;
}

} // namespace

CQbSearcher::CQbSearcher()
{
    // With `optionIds` still empty, a new searcher looks at children only, ignores case, searches
    // plain text, and skips aliases and page text.
    UpdateOptionFlags();
}

CQbSearcher::~CQbSearcher() = default;

void CQbSearcher::UpdateOptionFlags()
{
    searchMode = HasOption(SEARCH_OPTION_SUBFOLDERS) ? SCOPE_DESCENDANTS : SCOPE_CHILDREN;
    includeAliases = HasOption(SEARCH_OPTION_ALIASES);
    searchPageText = HasOption(SEARCH_OPTION_PAGE_TEXT);
    // The stored option asks for matching case, so the flag is its inverse.
    ignoreCase = HasOption(SEARCH_OPTION_MATCH_CASE) ? FALSE : TRUE;
    useRegex = HasOption(SEARCH_OPTION_REGEX);
}

BOOL CQbSearcher::HasOption(int optionId) const
{
    return std::find(optionIds.begin(), optionIds.end(), optionId) != optionIds.end() ? TRUE
                                                                                      : FALSE;
}

CQbObjectVector CQbSearcher::Collect() const
{
    CQbObjectVector candidates;
    // Without a place every query returns an empty list.
    if (!location)
        return candidates;
    candidates = ExpandObjects(CQbObjectVector {location}, searchMode);
    candidates.erase(
        std::remove_if(candidates.begin(), candidates.end(), IsInVirtualFolder), candidates.end());
    return candidates;
}

CQbObjectVector CQbSearcher::Search()
{
    // Refreshed so that options changed since the last call take effect; the keywords are prepared
    // once, and `texts` is reused for every candidate.
    UpdateOptionFlags();
    const CStringVector words = PreparedKeywords();
    CQbObjectVector found;
    CStringVector texts;
    for (CQbObject* node : Collect()) {
        if (AllWordsMatch(words, node, texts))
            found.push_back(node);
    }
    return found;
}

CQbObjectVector CQbSearcher::FindDuplicateURLs() const
{
    CQbObjectVector withAddress;
    for (CQbObject* node : Collect()) {
        // Nodes with an empty address never count as duplicates.
        if ((includeAliases || !IsAlias(node)) && !node->GetURL().IsEmpty())
            withAddress.push_back(node);
    }
    const CQbObjectVector sorted = CQbObjectColumnComparator(kUrlColumn, true).Sort(withAddress);
    std::vector<CString> urls;
    urls.reserve(sorted.size());
    for (const CQbObject* node : sorted)
        urls.push_back(node->GetURL());
    CQbObjectVector duplicates;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // For sorted addresses [a, a, b, c, c, c], indices 0, 1, 3, 4 and 5 are kept and 2 is
        // dropped; a node equal to both neighbours is still added once.
        if ((i > 0 && urls[i] == urls[i - 1]) || (i + 1 < urls.size() && urls[i] == urls[i + 1]))
            duplicates.push_back(sorted[i]);
    }
    return duplicates;
}

CQbObjectVector CQbSearcher::FindBrokenLinks() const
{
    CQbObjectVector broken;
    for (CQbObject* node : Collect()) {
        const CQbLink* alias = dynamic_cast<const CQbLink*>(node);
        if (alias && !alias->IsLinked())
            broken.push_back(node);
    }
    return broken;
}

BOOL CQbSearcher::Matches(const CQbObject* node) const
{
    CStringVector texts;
    // Uses the flags as they stand, without calling UpdateOptionFlags.
    return AllWordsMatch(PreparedKeywords(), node, texts);
}

CStringVector CQbSearcher::GetSearchTexts(const CQbObject* node) const
{
    CStringVector texts;
    GatherSearchTexts(node, texts);
    return texts;
}

void CQbSearcher::GatherSearchTexts(const CQbObject* node, CStringVector& texts) const
{
    // Cleared so that a reused list holds only this node's texts.
    texts.clear();
    for (int column : columnIds) {
        CString text = GetColumnText(*node, column);
        if (!text.IsEmpty())
            texts.push_back(std::move(text));
    }
    if (searchPageText) {
        CString page = GetPageFileText(node);
        if (!page.IsEmpty())
            texts.push_back(std::move(page));
    }
}

BOOL CQbSearcher::WordMatches(const CString& word, const CString& text) const
{
    if (!LowersTexts())
        return PreparedWordMatches(word, text);
    return PreparedWordMatches(LowerCopy(word), LowerCopy(text));
}

CString CQbSearcher::GetPageFileText(const CQbObject* node) const
{
    CString text;
    const CString name = node->GetPath();
    if (name.IsEmpty())
        return text;
    if (!ReadTextFile(CQuibelConfig::Instance().GetSavedFilePath(name), text))
        text.Empty();
    return text;
}

bool CQbSearcher::LowersTexts() const
{
    // A regex is never lower-cased, because that changes its meaning: "\W" would become "\w".
    return ignoreCase && !useRegex;
}

CStringVector CQbSearcher::PreparedKeywords() const
{
    CStringVector words = SplitString(keyword, " ", TRUE);
    if (LowersTexts()) {
        for (CString& word : words)
            LowerMbcsStdString(word.Str());
    }
    return words;
}

BOOL CQbSearcher::StateMatches(const CQbObject* node) const
{
    if (IsAlias(node) && !includeAliases)
        return FALSE;
    // An empty `states` list matches no node.
    return std::find(states.begin(), states.end(), node->GetState()) != states.end() ? TRUE : FALSE;
}

BOOL CQbSearcher::AllWordsMatch(
    const CStringVector& words, const CQbObject* node, CStringVector& texts) const
{
    if (!StateMatches(node))
        return FALSE;
    // With no keywords, every node that passes the state test matches, and neither the columns nor
    // the page file are read.
    if (words.empty())
        return TRUE;
    GatherSearchTexts(node, texts);
    if (LowersTexts()) {
        for (CString& text : texts)
            LowerMbcsStdString(text.Str());
    }
    for (const CString& word : words) {
        // Each word may be found in a different text: "foo bar" matches a node whose title holds
        // "foo" and whose address holds "bar".
        const bool found = std::any_of(texts.begin(), texts.end(),
            [&](const CString& text) { return PreparedWordMatches(word, text); });
        if (!found)
            return FALSE;
    }
    return TRUE;
}

BOOL CQbSearcher::PreparedWordMatches(const CString& word, const CString& text) const
{
    if (word.IsEmpty())
        return TRUE;
    if (!useRegex)
        return text.Find(word) >= 0 ? TRUE : FALSE;
    CRegManager regex;
    // A match counts only when Search reports at least one hit and group 0 has a start position.
    return regex.Search(text.Str(), word.Str(), ignoreCase ? "i" : "") >= 1
            && regex.GetGroupStart(0) >= 0
        ? TRUE
        : FALSE;
}
