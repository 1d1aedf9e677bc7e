/*
 * Implements the node orderings: an ordinal comparison of code page 932 texts, the title
 * comparison by collation, the getters for path and kind group, and the table from column id to
 * comparator. BuildColumnComparatorChain stacks these into the complete order that a column sort
 * asks link by link.
 */
#include "model/QbObjectComparator.h"

#include "platform/locale/Collation.h"
#include "platform/text/Mbcs.h"

#include <functional>

namespace {

// Reads the character at pos and moves pos past it; a two-byte character gives lead byte times 256
// plus trail byte, e.g. 0x81 then 0x40 give 0x8140, above every single-byte code.
unsigned CharCode(const std::string& text, std::size_t& pos)
{
    const std::size_t length = Cp932CharLength(text.data() + pos, text.size() - pos);
    unsigned code = static_cast<unsigned char>(text[pos]);
    if (length == 2)
        code = (code << 8) | static_cast<unsigned char>(text[pos + 1]);
    pos += length;
    return code;
}

// Lets flag columns use the numeric comparison, false before true.
std::int32_t AsNumber(bool value)
{
    return value ? 1 : 0;
}

} // namespace

int CompareMbcsOrdinal(const CString& a, const CString& b)
{
    const std::string& left = a.Str();
    const std::string& right = b.Str();
    std::size_t i = 0;
    std::size_t j = 0;
    // Both positions move by whole characters, so a trail byte is never taken for the start of the
    // next character.
    while (i < left.size() && j < right.size()) {
        const unsigned x = CharCode(left, i);
        const unsigned y = CharCode(right, j);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (i < left.size())
        return 1;
    if (j < right.size())
        return -1;
    return 0;
}

// Goes through the virtual GetTitle like the default column does, but compares by collation
// instead of ordinally.
int CQbObjectTitleComparator::Compare(const CQbObject* a, const CQbObject* b) const
{
    return CompareStringJapanese(a->GetTitle(), b->GetTitle());
}

// The node's own title is left out, so siblings share a path and are told apart by the later links
// of the chain.
CString PathStringGetter::operator()(const CQbObject* node) const
{
    return node->GetPathString(false);
}

std::int32_t TypeOrderGetter::operator()(const CQbObject* node) const
{
    switch (node->GetType()) {
    case OBJECT_TYPE_VIRTUALFOLDER:
        return 1;
    case OBJECT_TYPE_FOLDER:
        return 2;
    default:
        return 3;
    }
}

// For example column 7 compares visit counts, 3 before 12, while column 1 compares URLs by code,
// so "B" comes before "a".
std::unique_ptr<CQbObjectComparator> CreateColumnComparator(std::int32_t column)
{
    switch (column) {
    case 0:
        return std::make_unique<CQbObjectTitleComparator>();
    case 1:
        return MakeAttrComparator(std::mem_fn(&CQbObject::GetURL));
    case 2:
        return MakeAttrComparator(std::mem_fn(&CQbObject::GetComment));
    case 3:
        return MakeAttrComparator(std::mem_fn(&CQbObject::GetAddTime));
    case 4:
        return MakeAttrComparator(std::mem_fn(&CQbObject::GetModifyTime));
    case 5:
        return MakeAttrComparator(std::mem_fn(&CQbObject::GetUpdateTime));
    case 6:
        return MakeAttrComparator(std::mem_fn(&CQbObject::GetVisitTime));
    case 7:
        return MakeAttrComparator(std::mem_fn(&CQbObject::GetVisitCount));
    case 8:
        return MakeAttrComparator(std::mem_fn(&CQbObject::GetRank));
    case 9:
        return MakeAttrComparator(std::mem_fn(&CQbObject::GetScore));
    case 10:
        return MakeAttrComparator(std::mem_fn(&CQbObject::GetCheckURL));
    case 11:
        return MakeAttrComparator(std::mem_fn(&CQbObject::GetCheckCode));
    case 12:
        return MakeAttrComparator(std::mem_fn(&CQbObject::GetCheckMessage));
    case 13:
        return MakeAttrComparator(std::mem_fn(&CQbObject::GetCheckSize));
    case 14:
        return MakeAttrComparator(std::mem_fn(&CQbObject::GetID));
    case 15:
        return MakeAttrComparator(PathStringGetter());
    case 16:
        return MakeAttrComparator(std::mem_fn(&CQbObject::GetSearchString));
    case 17:
        return MakeAttrComparator(std::mem_fn(&CQbObject::GetReplaceString));
    case 18:
        return MakeAttrComparator(std::mem_fn(&CQbObject::GetMatch));
    case 19:
        return MakeAttrComparator(std::mem_fn(&CQbObject::GetProxyURL));
    case 20:
        return MakeAttrComparator(
            [](const CQbObject* node) { return AsNumber(node->IsNeedAuthentication()); });
    case 21:
        return MakeAttrComparator(std::mem_fn(&CQbObject::GetUser));
    case 22:
        return MakeAttrComparator(std::mem_fn(&CQbObject::GetPassword));
    case 23:
        return MakeAttrComparator(
            [](const CQbObject* node) { return AsNumber(node->IsConvertTime()); });
    case 24:
        // The cast makes the getter yield std::int32_t, the type the numeric overload of
        // CompareAttributeValues takes.
        return MakeAttrComparator(
            [](const CQbObject* node) { return static_cast<std::int32_t>(node->GetMatchIndex()); });
    case 25:
        return MakeAttrComparator(std::mem_fn(&CQbObject::GetRegOption));
    case 26:
        return MakeAttrComparator(std::mem_fn(&CQbObject::GetPath));
    default:
        return MakeAttrComparator(std::mem_fn(&CQbObject::GetTitle));
    }
}

CQbObjectComparatorChain BuildColumnComparatorChain(std::int32_t column)
{
    CQbObjectComparatorChain chain;
    chain.push_back(MakeAttrComparator(TypeOrderGetter()));
    chain.push_back(CreateColumnComparator(column));
    // Column 0 has already compared the titles by collation, so a second title link would decide
    // nothing.
    if (column != 0)
        chain.push_back(std::make_unique<CQbObjectTitleComparator>());
    // The last tie-breaker keeps siblings that agree on kind, column and title in their child
    // order.
    chain.push_back(MakeAttrComparator(
        [](const CQbObject* node) { return static_cast<std::int32_t>(node->GetIndex()); }));
    return chain;
}
