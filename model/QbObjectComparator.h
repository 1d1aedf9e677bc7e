// The one family of node orderings: sorting a folder, a virtual folder's
// results, the list views and result lists, the search for duplicate
// addresses. Texts of nodes compare ordinally; only the title column compares
// by the system locale.
#pragma once

#include "model/QbObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class CQbObjectComparator
{
public:
    virtual ~CQbObjectComparator() = default;
    // -1 when a sorts before b, 1 when after, 0 when equal.
    virtual int Compare(const CQbObject* a, const CQbObject* b) const = 0;
};

// Titles by the Japanese collation that stands for the system locale.
class CQbObjectTitleComparator : public CQbObjectComparator
{
public:
    int Compare(const CQbObject* a, const CQbObject* b) const override;
};

// Ordinal comparison of code page 932 texts, character by character: a
// single-byte character by its byte, a double-byte one by its two-byte code;
// case counts; a prefix sorts first. -1, 0 or 1.
int CompareMbcsOrdinal(const CString& a, const CString& b);

inline int CompareAttributeValues(std::int32_t a, std::int32_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

inline int CompareAttributeValues(const CString& a, const CString& b)
{
    return CompareMbcsOrdinal(a, b);
}

// Compares what a getter yields for each node: a number or a text.
template <typename Getter> class CQbObjectAttrComparator : public CQbObjectComparator
{
public:
    explicit CQbObjectAttrComparator(Getter getter)
        : m_getter(getter)
    {
    }

    int Compare(const CQbObject* a, const CQbObject* b) const override
    {
        return CompareAttributeValues(m_getter(a), m_getter(b));
    }

private:
    Getter m_getter;
};

template <typename Getter> std::unique_ptr<CQbObjectComparator> MakeAttrComparator(Getter getter)
{
    return std::make_unique<CQbObjectAttrComparator<Getter>>(getter);
}

// The titles of the folders above the node, joined by "/".
struct PathStringGetter
{
    CString operator()(const CQbObject* node) const;
};

// 1 for a virtual folder, 2 for a folder, 3 for every other kind (an alias
// of a folder included): the kind groups of a sorted list.
struct TypeOrderGetter
{
    std::int32_t operator()(const CQbObject* node) const;
};

using CQbObjectComparatorChain = std::vector<std::unique_ptr<CQbObjectComparator>>;

// The comparator of one list column, ids 0 to 26; any other id compares the
// titles ordinally.
std::unique_ptr<CQbObjectComparator> CreateColumnComparator(std::int32_t column);
// Kind group, the column, the title (unless the column is the title), then
// the position in the parent.
CQbObjectComparatorChain BuildColumnComparatorChain(std::int32_t column);
