// The parts the reference decoders share (WebDecoders.h): the standard's
// indexes as read, the queue a handler reads and prepends to, and the
// decoders of the multi-byte sets of East Asia (CjkDecoders.cpp).
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace reference::parts {

constexpr int kEnd = -1;
constexpr char32_t kError = 0xFFFD;

// An index: the code point of each pointer, 0 for none.
using Index = std::vector<char32_t>;

struct Standard
{
    std::map<std::string, Index> indexes;
    std::vector<std::pair<std::uint32_t, char32_t>> gb18030Ranges;
    std::map<std::string, std::string> labels;
    // The rows of EUC-JP the program reads on purpose (KeepEucJpIbmRows).
    char16_t (*eucJpIbmRows)(int row, int cell) = nullptr;
};

Standard& TheStandard();
const Index& IndexNamed(const std::string& name);
char32_t IndexCodePoint(const Index& index, long pointer);

inline bool IsAscii(int byte)
{
    return byte >= 0 && byte <= 0x7F;
}

inline bool InRange(int byte, int first, int last)
{
    return byte >= first && byte <= last;
}

// The input of a decoder: bytes, with the end after them, and the bytes a
// handler gives back in front.
class Queue
{
public:
    explicit Queue(std::string_view bytes)
    {
        for (char c : bytes)
            m_items.push_back(static_cast<unsigned char>(c));
        m_items.push_back(kEnd);
    }
    int Read()
    {
        const int item = m_items.front();
        if (item != kEnd)
            m_items.pop_front();
        return item;
    }
    void Prepend(std::initializer_list<int> bytes)
    {
        m_items.insert(m_items.begin(), bytes.begin(), bytes.end());
    }

private:
    std::deque<int> m_items;
};

// What a handler gives: continue, finished, or code points (an error is
// U+FFFD).
enum class Step
{
    Continue,
    Finished,
    Output,
};

class Decoder
{
public:
    virtual ~Decoder() = default;
    virtual Step Handle(Queue& queue, int byte, std::u32string& out) = 0;
};

std::unique_ptr<Decoder> MakeGb18030();
std::unique_ptr<Decoder> MakeBig5();
std::unique_ptr<Decoder> MakeEucKr();
std::unique_ptr<Decoder> MakeShiftJis();
std::unique_ptr<Decoder> MakeEucJp();
std::unique_ptr<Decoder> MakeIso2022Jp();

} // namespace reference::parts
