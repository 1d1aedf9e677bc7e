#include "model/NodeTexts.h"

#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr std::size_t kHeader = CNodeTexts::FieldCount * sizeof(std::uint32_t);

} // namespace

CNodeTexts::CNodeTexts(std::string_view title, std::string_view url, std::string_view comment)
{
    const std::string_view texts[FieldCount] = {title, url, comment};
    Assign(texts);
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
        m_block.reset();
        return *this;
    }
    const std::size_t size = other.Size();
    std::unique_ptr<char[]> block(new char[size]);
    std::memcpy(block.get(), other.m_block.get(), size);
    m_block = std::move(block);
    return *this;
}

std::uint32_t CNodeTexts::End(unsigned field) const
{
    std::uint32_t end;
    std::memcpy(&end, m_block.get() + field * sizeof end, sizeof end);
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
    return std::string_view(m_block.get() + kHeader + start, End(field) - start);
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

void CNodeTexts::Assign(const std::string_view (&texts)[FieldCount])
{
    std::size_t total = 0;
    for (const std::string_view& text : texts)
        total += text.size();
    if (total == 0) {
        m_block.reset();
        return;
    }
    if (total > std::numeric_limits<std::uint32_t>::max())
        throw std::bad_alloc();
    std::unique_ptr<char[]> block(new char[kHeader + total]);
    std::uint32_t end = 0;
    for (unsigned i = 0; i < FieldCount; ++i) {
        if (!texts[i].empty())
            std::memcpy(block.get() + kHeader + end, texts[i].data(), texts[i].size());
        end += static_cast<std::uint32_t>(texts[i].size());
        std::memcpy(block.get() + i * sizeof end, &end, sizeof end);
    }
    m_block = std::move(block);
}
