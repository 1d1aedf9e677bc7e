/*
 * Packs a node's texts into one block: a header of FieldCount end offsets, two bytes each when the
 * texts total at most 65,535 bytes and four otherwise, then every text's bytes back to back in
 * field order. Fill writes such a block, and End, Get, GetAll and Size read it back through the
 * header. Every change (Set, Assign, copying) builds a whole new block and hands it to Reset,
 * which frees the old block only when this object owns it. A block in caller storage (AssignIn,
 * the storage constructor) is never freed here.
 */
#include "model/NodeTexts.h"

#include <cstring>

namespace {

// The width of the end offsets: two bytes each for the texts of almost any
// node, four for texts of more than 64 KB in all.
bool IsNarrow(std::size_t textBytes)
{
    // Each end offset is at most the total, so 65,535 bytes in all still fit two-byte offsets, and
    // 65,536 need four.
    return textBytes <= 0xFFFF;
}

std::size_t HeaderSize(bool narrow)
{
    // With the seven fields this is 14 bytes for narrow offsets and 28 for wide ones.
    return CNodeTexts::FieldCount * (narrow ? sizeof(std::uint16_t) : sizeof(std::uint32_t));
}

// The end offsets, then the bytes. Answers whether the offsets are narrow.
bool Fill(const std::string_view (&texts)[CNodeTexts::FieldCount], char* block)
{
    std::size_t total = 0;
    for (const std::string_view& text : texts)
        total += text.size();
    const bool narrow = IsNarrow(total);
    const std::size_t header = HeaderSize(narrow);
    // Offsets are cumulative ends: a title "ab" and a URL "xyz" with the rest empty give 2, 5, 5,
    // 5, 5, 5, 5, and the text bytes start right after the header.
    std::uint32_t end = 0;
    for (unsigned i = 0; i < CNodeTexts::FieldCount; ++i) {
        // An empty view may have a null data pointer, and memcpy from null is undefined even for
        // zero bytes.
        if (!texts[i].empty())
            std::memcpy(block + header + end, texts[i].data(), texts[i].size());
        end += static_cast<std::uint32_t>(texts[i].size());
        if (narrow) {
            const auto narrowEnd = static_cast<std::uint16_t>(end);
            // The offsets are written and read with memcpy, so the block needs no particular
            // alignment.
            std::memcpy(block + i * sizeof narrowEnd, &narrowEnd, sizeof narrowEnd);
        } else {
            std::memcpy(block + i * sizeof end, &end, sizeof end);
        }
    }
    return narrow;
}

} // namespace

CNodeTexts::CNodeTexts(std::string_view title, std::string_view url, std::string_view comment)
{
    // A node read from a file is made without texts and given them after.
    if (title.empty() && url.empty() && comment.empty())
        return;
    const std::string_view texts[FieldCount] = {title, url, comment};
    Assign(texts);
}

CNodeTexts::CNodeTexts(const std::string_view (&texts)[FieldCount], char* storage)
    : m_block(storage)
{
    if (storage)
        m_narrow = Fill(texts, storage);
}

CNodeTexts::~CNodeTexts()
{
    Reset(nullptr, false, false);
}

// The members start null and not owned, so the assignment's Reset frees nothing.
CNodeTexts::CNodeTexts(const CNodeTexts& other)
{
    *this = other;
}

CNodeTexts& CNodeTexts::operator=(const CNodeTexts& other)
{
    if (this == &other)
        return *this;
    if (!other.m_block) {
        Reset(nullptr, false, false);
        return *this;
    }
    // Size is read only after the null check above, since it reads the header.
    const std::size_t size = other.Size();
    char* block = new char[size];
    std::memcpy(block, other.m_block, size);
    // The copy owns its block even when the source's block lies in caller storage.
    Reset(block, true, other.m_narrow);
    return *this;
}

CNodeTexts::CNodeTexts(CNodeTexts&& other) noexcept
    : m_block(other.m_block)
    , m_owned(other.m_owned)
    , m_narrow(other.m_narrow)
{
    other.m_block = nullptr;
    other.m_owned = false;
}

CNodeTexts& CNodeTexts::operator=(CNodeTexts&& other) noexcept
{
    if (this != &other) {
        // Reset frees only this object's own block, then takes over the other's block and its
        // ownership; clearing the other keeps its destructor from freeing the block a second time.
        Reset(other.m_block, other.m_owned, other.m_narrow);
        other.m_block = nullptr;
        other.m_owned = false;
    }
    return *this;
}

void CNodeTexts::Reset(char* block, bool owned, bool narrow) noexcept
{
    if (m_owned)
        delete[] m_block;
    m_block = block;
    m_owned = owned;
    m_narrow = narrow;
}

std::uint32_t CNodeTexts::End(unsigned field) const
{
    if (m_narrow) {
        std::uint16_t end;
        std::memcpy(&end, m_block + field * sizeof end, sizeof end);
        return end;
    }
    std::uint32_t end;
    std::memcpy(&end, m_block + field * sizeof end, sizeof end);
    return end;
}

std::size_t CNodeTexts::Size() const
{
    // The last field's end offset is the total of the text bytes; the block must not be null here.
    return HeaderSize(m_narrow) + End(FieldCount - 1);
}

std::string_view CNodeTexts::Get(Field field) const
{
    if (!m_block)
        return {};
    // A field starts where the previous one ends, so for the example above the URL spans bytes 2
    // to 5.
    const std::uint32_t start = field == 0 ? 0 : End(field - 1);
    return std::string_view(m_block + HeaderSize(m_narrow) + start, End(field) - start);
}

void CNodeTexts::GetAll(std::string_view (&texts)[FieldCount]) const
{
    if (!m_block) {
        for (std::string_view& text : texts)
            text = {};
        return;
    }
    const char* bytes = m_block + HeaderSize(m_narrow);
    std::uint32_t start = 0;
    for (unsigned i = 0; i < FieldCount; ++i) {
        const std::uint32_t end = End(i);
        texts[i] = std::string_view(bytes + start, end - start);
        start = end;
    }
}

void CNodeTexts::Set(Field field, std::string_view text)
{
    std::string_view texts[FieldCount];
    for (unsigned i = 0; i < FieldCount; ++i)
        texts[i] = Get(static_cast<Field>(i));
    texts[field] = text;
    // The new block is built while the old one, which the views point into,
    // still lives.
    Assign(texts);
}

std::size_t CNodeTexts::BlockSize(const std::string_view (&texts)[FieldCount])
{
    std::size_t total = 0;
    for (const std::string_view& text : texts)
        total += text.size();
    return BlockSize(total);
}

void CNodeTexts::Assign(const std::string_view (&texts)[FieldCount])
{
    // BlockSize throws bad_alloc for texts over 4 GB before anything changes, so the old block and
    // the views into it stay valid.
    const std::size_t size = BlockSize(texts);
    if (size == 0) {
        Reset(nullptr, false, false);
        return;
    }
    char* block = new char[size];
    const bool narrow = Fill(texts, block);
    Reset(block, true, narrow);
}

void CNodeTexts::AssignIn(const std::string_view (&texts)[FieldCount], char* storage)
{
    // Null storage leaves the texts empty and the offsets marked wide.
    const bool narrow = storage && Fill(texts, storage);
    Reset(storage, false, narrow);
}
