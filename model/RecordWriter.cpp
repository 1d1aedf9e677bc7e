// Writing trees of nodes as records (WriteObjects): one block of "KEY:value"
// lines a node, depth first, with the texts trimmed and the values left out
// that a reader assumes when a key is absent. Reading them back is
// RecordReader.cpp's; the line format's own helpers are QbData.cpp's.
#include "model/QbData.h"

#include "model/NodeLists.h"
#include "model/QbArchiveStream.h"
#include "model/QbLink.h"
#include "model/QbVirtualFolder.h"
#include "platform/streams/CArchiveException.h"
#include "platform/text/Ascii.h"
#include "platform/text/Mbcs.h"

#include <cstring>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

// The text without white space at its ends. A byte of a double-byte
// character never counts as white space, so the end is found walking
// forward; most texts end in no white space and skip that walk.
std::string_view TrimmedView(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size() && IsAsciiSpace(static_cast<unsigned char>(text[begin])))
        ++begin;
    if (begin == text.size())
        return {};
    if (!IsAsciiSpace(static_cast<unsigned char>(text.back())))
        return text.substr(begin);
    std::size_t end = begin;
    for (std::size_t pos = begin; pos < text.size();) {
        const std::size_t n = Cp932CharLength(text.data() + pos, text.size() - pos);
        if (n != 1 || !IsAsciiSpace(static_cast<unsigned char>(text[pos])))
            end = pos + n;
        pos += n;
    }
    return text.substr(begin, end - begin);
}

// Writes the lines of node records: straight into the archive's buffer
// where the stream is an archive (a large tree has a million lines, each
// its key and its value), otherwise through one reused line.
class CRecordWriter
{
public:
    explicit CRecordWriter(CQbStream& stream)
        : stream(stream)
    {
        if (typeid(stream) == typeid(CQbArchiveStream))
            archive = &static_cast<CQbArchiveStream&>(stream).GetArchive();
    }

    // The key is written with its ':'.
    void Number(std::string_view key, long long value) { Line(key, Decimal(value)); }

    void NumberUnless(std::string_view key, std::int32_t value, std::int32_t omitted)
    {
        if (value != omitted)
            Number(key, value);
    }

    // An empty text writes nothing; a text of white space writes an empty value.
    void Text(std::string_view key, std::string_view value)
    {
        if (value.empty())
            return;
        Line(key, TrimmedView(value));
    }

    void End() { Line(RECORD_END, {}); }

    void Record(CQbObject* node, std::size_t childCount);

private:
    void Line(std::string_view key, std::string_view value)
    {
        if (archive) {
            archive->WriteStringBytes(key, value);
            return;
        }
        std::string& text = line.Str();
        text.assign(key);
        text.append(value);
        stream.WriteLine(line);
    }

    // The value in decimal, as std::to_chars writes it, two digits a step
    // from the end of a buffer of the writer's: a record holds a handful
    // of numbers, times of ten digits most of them.
    std::string_view Decimal(long long value)
    {
        static constexpr char kPairs[]
            = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
              "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
              "8081828384858687888990919293949596979899";
        auto magnitude = static_cast<unsigned long long>(value);
        if (value < 0)
            magnitude = 0ull - magnitude;
        char* const end = digits + sizeof digits;
        char* p = end;
        while (magnitude >= 100) {
            const auto pair = static_cast<std::size_t>(magnitude % 100);
            magnitude /= 100;
            p -= 2;
            std::memcpy(p, kPairs + 2 * pair, 2);
        }
        if (magnitude >= 10) {
            p -= 2;
            std::memcpy(p, kPairs + 2 * magnitude, 2);
        } else {
            *--p = static_cast<char>('0' + magnitude);
        }
        if (value < 0)
            *--p = '-';
        return std::string_view(p, static_cast<std::size_t>(end - p));
    }

    CQbStream& stream;
    CArchive* archive = nullptr;
    CString line;
    char digits[24];
};

// While an alias's record is written its attributes must be its own stored
// values, not its original's: the link mark is taken off and put back even
// when the stream raises.
class CUnlinkedForWriting
{
public:
    explicit CUnlinkedForWriting(CQbLink* link)
        : link(link)
        , wasLinked(link && link->IsLinked())
    {
        if (wasLinked) {
            link->StoreOriginalID();
            link->SetLinked(false);
        }
    }
    ~CUnlinkedForWriting()
    {
        if (wasLinked)
            link->SetLinked(true);
    }
    CUnlinkedForWriting(const CUnlinkedForWriting&) = delete;
    CUnlinkedForWriting& operator=(const CUnlinkedForWriting&) = delete;

private:
    CQbLink* link;
    bool wasLinked;
};

void CRecordWriter::Record(CQbObject* node, std::size_t childCount)
{
    const std::int32_t type = node->GetType();
    CQbLink* link = type == OBJECT_TYPE_LINK ? dynamic_cast<CQbLink*>(node) : nullptr;
    CUnlinkedForWriting unlinked(link);

    // An alias answers with its original's texts through the getters; any
    // other node's texts are read where they lie, without a copy of each.
    std::string_view own[CNodeTexts::FieldCount];
    if (!link)
        node->GetOwnTexts(own);
    CString spill;
    const auto textOf
        = [&](CNodeTexts::Field field, CString (CQbObject::*getter)() const) -> std::string_view {
        if (!link)
            return own[field];
        spill = (node->*getter)();
        return spill.Str();
    };

    Number("TYPE:", type);
    Number("ID:", node->GetID());
    Text("TITLE:", textOf(CNodeTexts::Title, &CQbObject::GetTitle));
    Text("URL:", textOf(CNodeTexts::Url, &CQbObject::GetURL));
    Text("COMMENT:", textOf(CNodeTexts::Comment, &CQbObject::GetComment));
    NumberUnless("ADDTIME:", node->GetAddTime(), 0);
    NumberUnless("MODIFYTIME:", node->GetModifyTime(), 0);
    NumberUnless("UPDATETIME:", node->GetUpdateTime(), 0);
    NumberUnless("VISITTIME:", node->GetVisitTime(), 0);
    NumberUnless("VISITCOUNT:", node->GetVisitCount(), 0);
    NumberUnless("RANK:", node->GetRank(), 0);
    NumberUnless("SCORE:", node->GetScore(), 0);
    Text("CHECKURL:", textOf(CNodeTexts::CheckUrl, &CQbObject::GetCheckURL));
    NumberUnless("CHECKCODE:", node->GetCheckCode(), 0);
    NumberUnless("CHECKSIZE:", node->GetCheckSize(), 0);
    Text("CHECKMESSAGE:", textOf(CNodeTexts::CheckMessage, &CQbObject::GetCheckMessage));
    // A check or download in progress is not a state worth keeping.
    const std::int32_t state = node->GetState();
    if (state == STATE_CHECKING || state == STATE_DOWNLOADING)
        Number("STATE:", STATE_NORMAL);
    else
        NumberUnless("STATE:", state, STATE_NORMAL);
    NumberUnless("METHOD:", node->GetMethod(), METHOD_DEFAULT);
    Text("CHECKOPTION:", textOf(CNodeTexts::CheckOption, &CQbObject::GetCheckOption));
    Text("OPTION:", textOf(CNodeTexts::Option, &CQbObject::GetOption));
    if (type == OBJECT_TYPE_FOLDER && childCount > 0) {
        Number("COUNT:", static_cast<long long>(childCount));
    } else if (link) {
        Number("ORIGINALID:", link->GetOriginalID());
    } else if (type == OBJECT_TYPE_VIRTUALFOLDER) {
        if (const auto* folder = dynamic_cast<const CQbVirtualFolder*>(node)) {
            NumberUnless("VFCOLUMN:", folder->GetSortColumn(), 0);
            NumberUnless("VFORDER:", folder->GetSortOrder(), 1);
            NumberUnless("VFLIMIT:", folder->GetLimit(), 10);
        }
    }
    End();
}

} // namespace

void WriteObjects(CQbStream& stream, CQbObject* node)
{
    if (!node || !node->IsPersistent())
        return;
    CRecordWriter writer(stream);
    // Depth first with a stack of pending nodes and their levels, children in order.
    std::vector<std::pair<CQbObject*, int>> pending {{node, 1}};
    CQbObjectVector children;
    while (!pending.empty()) {
        auto [current, level] = pending.back();
        pending.pop_back();
        // A tree the reader would refuse is refused here, while the user
        // still has it in memory, instead of being saved and never reopened.
        if (level > MAX_RECORD_DEPTH)
            AfxThrowArchiveException(CArchiveException::genericException);
        int count = 0;
        children.clear();
        GetPersistentChildren(current, children, count);
        writer.Record(current, children.size());
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.emplace_back(*it, level + 1);
    }
}
