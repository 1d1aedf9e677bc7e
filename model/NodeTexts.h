// The texts of a node (title, URL, comment, check URL, check message, check
// option, option) in one block of memory. A data file of 100,000 favorites
// reads into as many nodes: one block per node instead of one per text keeps
// the allocator's work and the memory of a loaded tree small.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

class CNodeTexts
{
public:
    enum Field : unsigned
    {
        Title,
        Url,
        Comment,
        CheckUrl,
        CheckMessage,
        CheckOption,
        Option,
        FieldCount
    };

    CNodeTexts() = default;
    CNodeTexts(std::string_view title, std::string_view url, std::string_view comment);
    CNodeTexts(const CNodeTexts& other);
    CNodeTexts& operator=(const CNodeTexts& other);
    CNodeTexts(CNodeTexts&& other) noexcept = default;
    CNodeTexts& operator=(CNodeTexts&& other) noexcept = default;

    std::string_view Get(Field field) const;
    void Set(Field field, std::string_view text);
    // Every field at once, in field order.
    void Assign(const std::string_view (&texts)[FieldCount]);

private:
    // The block: the end offset of every field's bytes, then the bytes of all
    // fields in field order; null while every text is empty.
    std::uint32_t End(unsigned field) const;
    std::size_t Size() const;

    std::unique_ptr<char[]> m_block;
};
