#include "model/NodeTexts.h"

#include <cstring>

namespace {

constexpr std::size_t kHeader = CNodeTexts::FieldCount * sizeof(std::uint32_t);

// The end offsets, then the bytes.
void Fill(const std::string_view (&texts)[CNodeTexts::FieldCount], char* block)
{
    std::uint32_t end = 0;
    for (unsigned i = 0; i < CNodeTexts::FieldCount; ++i) {
        if (!texts[i].empty())
            std::memcpy(block + kHeader + end, texts[i].data(), texts[i].size());
        end += static_cast<std::uint32_t>(texts[i].size());
        std::memcpy(block + i * sizeof end, &end, sizeof end);
    }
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
        Fill(texts, storage);
}

CNodeTexts::~CNodeTexts()
{
    Reset(nullptr, false);
}

CNodeTexts::CNodeTexts(const CNodeTexts& other)
{
    *this = other;
}

CNodeTexts& CNodeTexts::operator=(const CNodeTexts& other)
{
    if (this == &other)
        return *this;
    if (!other.m_block) {
        Reset(nullptr, false);
        return *this;
    }
    const std::size_t size = other.Size();
    char* block = new char[size];
    std::memcpy(block, other.m_block, size);
    Reset(block, true);
    return *this;
}

CNodeTexts::CNodeTexts(CNodeTexts&& other) noexcept
    : m_block(other.m_block)
    , m_owned(other.m_owned)
{
    other.m_block = nullptr;
    other.m_owned = false;
}

CNodeTexts& CNodeTexts::operator=(CNodeTexts&& other) noexcept
{
    if (this != &other) {
        Reset(other.m_block, other.m_owned);
        other.m_block = nullptr;
        other.m_owned = false;
    }
    return *this;
}

void CNodeTexts::Reset(char* block, bool owned) noexcept
{
    if (m_owned)
        delete[] m_block;
    m_block = block;
    m_owned = owned;
}

std::uint32_t CNodeTexts::End(unsigned field) const
{
    std::uint32_t end;
    std::memcpy(&end, m_block + field * sizeof end, sizeof end);
    return end;
}

std::size_t CNodeTexts::Size() const
{
    return kHeader + End(FieldCount - 1);
}

std::string_view CNodeTexts::Get(Field field) const
{
    if (!m_block)
        return {};
    const std::uint32_t start = field == 0 ? 0 : End(field - 1);
    return std::string_view(m_block + kHeader + start, End(field) - start);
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
    const std::size_t size = BlockSize(texts);
    if (size == 0) {
        Reset(nullptr, false);
        return;
    }
    char* block = new char[size];
    Fill(texts, block);
    Reset(block, true);
}

void CNodeTexts::AssignIn(const std::string_view (&texts)[FieldCount], char* storage)
{
    if (storage)
        Fill(texts, storage);
    Reset(storage, false);
}
