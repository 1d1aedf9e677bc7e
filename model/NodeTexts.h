// The texts of a node (title, URL, comment, check URL, check message, check
// option, option) in one block of memory. A data file of 100,000 favorites
// reads into as many nodes: one block per node instead of one per text keeps
// the allocator's work and the memory of a loaded tree small. A node read
// from a file keeps its first block beside itself (see CNodeArena), so that
// it takes no allocation of its own.
#pragma once

#include <cstdint>
#include <limits>
#include <new>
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
    // Every field at once, kept as AssignIn keeps them.
    CNodeTexts(const std::string_view (&texts)[FieldCount], char* storage);
    ~CNodeTexts();
    // A copy always owns its block.
    CNodeTexts(const CNodeTexts& other);
    CNodeTexts& operator=(const CNodeTexts& other);
    CNodeTexts(CNodeTexts&& other) noexcept;
    CNodeTexts& operator=(CNodeTexts&& other) noexcept;

    std::string_view Get(Field field) const;
    // Every field at once, in field order: a writer of every field reads the
    // block's offsets once instead of twice for each.
    void GetAll(std::string_view (&texts)[FieldCount]) const;
    void Set(Field field, std::string_view text);
    // Every field at once, in field order.
    void Assign(const std::string_view (&texts)[FieldCount]);

    // The bytes a block of these texts takes: 0 when every text is empty.
    static std::size_t BlockSize(const std::string_view (&texts)[FieldCount]);
    // The same for texts of `textBytes` bytes in all. Inline, so that a
    // reader that sums the sizes as it gathers the texts keeps the sum where
    // it is instead of reading every size back.
    static std::size_t BlockSize(std::size_t textBytes)
    {
        if (textBytes == 0)
            return 0;
        if (textBytes > std::numeric_limits<std::uint32_t>::max())
            throw std::bad_alloc();
        const std::size_t width
            = textBytes <= 0xFFFF ? sizeof(std::uint16_t) : sizeof(std::uint32_t);
        return FieldCount * width + textBytes;
    }
    // Every field at once, in `storage` of BlockSize bytes (null when that
    // is 0) that the caller keeps for as long as these texts live; a later
    // change takes a block of its own.
    void AssignIn(const std::string_view (&texts)[FieldCount], char* storage);

private:
    // The block: the end offset of every field's bytes, then the bytes of all
    // fields in field order; null while every text is empty. The offsets are
    // two bytes each while the texts hold at most 65,535 bytes in all: a
    // node of a title and an address keeps 14 bytes fewer.
    std::uint32_t End(unsigned field) const;
    std::size_t Size() const;
    void Reset(char* block, bool owned, bool narrow) noexcept;

    char* m_block = nullptr;
    // False for a block the node keeps beside itself.
    bool m_owned = false;
    // The end offsets take two bytes each instead of four.
    bool m_narrow = false;
};
