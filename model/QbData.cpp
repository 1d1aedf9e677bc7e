#include "model/QbData.h"

#include "model/NodeLists.h"
#include "model/QbArchiveStream.h"
#include "model/QbFolder.h"
#include "model/QbLink.h"
#include "model/QbSeparator.h"
#include "model/QbURL.h"
#include "model/QbVirtualFolder.h"
#include "platform/streams/CArchiveException.h"
#include "platform/text/Ascii.h"
#include "platform/text/Mbcs.h"
#include "platform/text/Numbers.h"

#include <charconv>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <typeinfo>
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

// True when the line starts with the key and ':'. A key's letters are
// single bytes, so that ':' is the line's first one and the key is the
// line's whole key.
template <std::size_t N> bool HasKey(std::string_view line, const char (&key)[N])
{
    constexpr std::size_t length = N - 1;
    return line.size() > length && line[length] == ':'
        && std::memcmp(line.data(), key, length) == 0;
}

// The value of a line whose key and ':' take `start` bytes.
inline std::string_view ValueAfter(std::string_view line, std::size_t start)
{
    return std::string_view(line.data() + start, line.size() - start);
}

// The C library's decimal conversion of a value, clamped to 32 bits.
std::int32_t ConvertNumber(std::string_view value)
{
    // The conversion needs the zero after the text.
    return WinAtoi(std::string(value).c_str());
}

// The same, with plain unsigned decimals (as every writer writes all but
// -1) read here at once.
inline std::int32_t ParseNumber(std::string_view value)
{
    const std::size_t size = value.size();
    if (size == 0 || size > 18)
        return ConvertNumber(value);
    std::size_t i = 0;
    std::uint64_t number = 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Eight digits at a time where there are that many: times have ten.
    if (size >= 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, value.data(), 8);
        // Every byte is '0' to '9': its high half is 3 both as it is and
        // after adding 6.
        if (((chunk & 0xF0F0F0F0F0F0F0F0ull)
                | (((chunk + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4))
            != 0x3333333333333333ull)
            return ConvertNumber(value);
        chunk -= 0x3030303030303030ull;
        chunk = (chunk * 10) + (chunk >> 8);
        number = (((chunk & 0x000000FF000000FFull) * 0x000F424000000064ull)
                     + (((chunk >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull))
            >> 32;
        i = 8;
    }
#endif
    for (; i < size; ++i) {
        const unsigned digit = static_cast<unsigned char>(value[i]) - unsigned('0');
        if (digit > 9)
            return ConvertNumber(value);
        number = number * 10 + digit;
    }
    return number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
        ? std::numeric_limits<std::int32_t>::max()
        : static_cast<std::int32_t>(number);
}

// The values of one record, at the defaults a reader assumes for absent keys.
// The texts keep their memory from record to record.
struct RecordFields
{
    void Reset()
    {
        type = 0;
        values = CStoredValues();
        textBytes.clear();
        for (Text& text : texts)
            text = {};
        count = 0;
        originalID = -1;
        vfColumn = 0;
        vfOrder = 1;
        vfLimit = 10;
    }

    std::int32_t type = 0;
    CStoredValues values;
    // A text of the record: a view into the archive's buffer while the
    // line lies there, or a place in textBytes.
    struct Text
    {
        std::string_view buffered;
        // Not 32 bits: the copies can pass 4 GB where a damaged record
        // repeats a key with texts of gigabytes, of which the last counts.
        std::size_t start = 0;
        std::size_t size = 0;
        bool isBuffered = false;
    };
    // Copies of the texts whose lines did not lie in the archive's buffer,
    // one after another: one buffer that keeps its memory from record to
    // record.
    std::string textBytes;
    // Title, URL, comment, check URL, check message, check option, option.
    Text texts[CNodeTexts::FieldCount];
    std::int32_t count = 0;
    std::int32_t originalID = -1;
    std::int32_t vfColumn = 0;
    std::int32_t vfOrder = 1;
    std::int32_t vfLimit = 10;

    // Takes the value of a line with a known key; ignores any other line.
    // Dispatched on the first byte, so that a line costs one or two fixed
    // comparisons.
    // `buffered` tells that the line lies in the archive's buffer.
    inline void StoreLine(std::string_view line, bool buffered);

    void StoreText(CNodeTexts::Field field, std::string_view value, bool buffered)
    {
        // A repeated key overrides the earlier one; copied bytes stay unused.
        if (buffered) {
            texts[field] = {value, 0, 0, true};
            return;
        }
        texts[field] = {{}, textBytes.size(), value.size()};
        textBytes.append(value.data(), value.size());
    }

    // Copies the texts still viewed in the archive's buffer, before a read
    // that may move it.
    void KeepBufferedTexts()
    {
        for (Text& text : texts) {
            if (text.isBuffered)
                StoreText(static_cast<CNodeTexts::Field>(&text - texts), text.buffered, false);
        }
    }

    std::string_view GetText(CNodeTexts::Field field) const
    {
        const Text& text = texts[field];
        return text.isBuffered ? text.buffered
                               : std::string_view(textBytes.data() + text.start, text.size);
    }
};

// Inline in the reading loop: it runs once for every line of a data file.
inline __attribute__((always_inline)) void RecordFields::StoreLine(
    std::string_view line, bool buffered)
{
    if (line.empty())
        return;
#define QUIBEL_NUMBER(key, member)                                                                 \
    if (HasKey(line, key)) {                                                                       \
        member = ParseNumber(ValueAfter(line, sizeof key));                                        \
        return;                                                                                    \
    }
#define QUIBEL_TEXT(key, field)                                                                    \
    if (HasKey(line, key)) {                                                                       \
        StoreText(CNodeTexts::field, ValueAfter(line, sizeof key), buffered);                      \
        return;                                                                                    \
    }
    switch (line[0]) {
    case 'A':
        QUIBEL_NUMBER("ADDTIME", values.addTime)
        break;
    case 'C':
        QUIBEL_TEXT("COMMENT", Comment)
        QUIBEL_NUMBER("CHECKCODE", values.checkCode)
        QUIBEL_NUMBER("CHECKSIZE", values.checkSize)
        QUIBEL_TEXT("CHECKMESSAGE", CheckMessage)
        QUIBEL_TEXT("CHECKURL", CheckUrl)
        QUIBEL_TEXT("CHECKOPTION", CheckOption)
        QUIBEL_NUMBER("COUNT", count)
        break;
    case 'I':
        QUIBEL_NUMBER("ID", values.id)
        break;
    case 'M':
        QUIBEL_NUMBER("MODIFYTIME", values.modifyTime)
        QUIBEL_NUMBER("METHOD", values.method)
        break;
    case 'O':
        QUIBEL_TEXT("OPTION", Option)
        QUIBEL_NUMBER("ORIGINALID", originalID)
        break;
    case 'R':
        QUIBEL_NUMBER("RANK", values.rank)
        break;
    case 'S':
        QUIBEL_NUMBER("STATE", values.state)
        QUIBEL_NUMBER("SCORE", values.score)
        break;
    case 'T':
        QUIBEL_NUMBER("TYPE", type)
        QUIBEL_TEXT("TITLE", Title)
        break;
    case 'U':
        QUIBEL_TEXT("URL", Url)
        QUIBEL_NUMBER("UPDATETIME", values.updateTime)
        break;
    case 'V':
        QUIBEL_NUMBER("VISITTIME", values.visitTime)
        QUIBEL_NUMBER("VISITCOUNT", values.visitCount)
        QUIBEL_NUMBER("VFCOLUMN", vfColumn)
        QUIBEL_NUMBER("VFORDER", vfOrder)
        QUIBEL_NUMBER("VFLIMIT", vfLimit)
        break;
    default:
        break;
    }
#undef QUIBEL_TEXT
#undef QUIBEL_NUMBER
}

inline bool IsRecordEndLine(std::string_view line)
{
    return line.size() == 1 && line[0] == RECORD_END[0];
}

struct SubtreeDeleter
{
    void operator()(CQbObject* node) const
    {
        DeleteDescendants(node);
        delete node;
    }
};

using OwnedNode = std::unique_ptr<CQbObject, SubtreeDeleter>;

class CRecordReader
{
public:
    explicit CRecordReader(CQbStream& stream)
        : stream(stream)
    {
        // Lines of an archive stream are taken from the archive's buffer
        // without a virtual call each: a data file has a million of them.
        if (typeid(stream) == typeid(CQbArchiveStream))
            archive = &static_cast<CQbArchiveStream&>(stream).GetArchive();
    }

    CQbObject* ReadTree(CQbObjectVector* containers);

private:
    // Reads one block: the node it describes (null for an unknown kind) and
    // the number of child records that follow it for this node.
    OwnedNode ReadRecord(std::int32_t& childCount);
    void ReadFields();
    OwnedNode BuildNode();

    CQbStream& stream;
    CArchive* archive = nullptr;
    CString line;
    RecordFields fields;
    // The nodes of the tree read; they outlive the reader.
    CNodeArena arena;
};

void CRecordReader::ReadFields()
{
    fields.Reset();
    while (true) {
        // The lines that lie whole in the archive's buffer are read as views
        // in one go, and their texts kept as views until the record is built.
        if (archive) {
            const bool ended = archive->ReadBufferedStrings([this](std::string_view line) {
                if (IsRecordEndLine(line))
                    return false;
                fields.StoreLine(line, true);
                return true;
            });
            if (ended)
                return;
        }
        // Any other read may move the buffer, so the texts viewed so far are
        // copied first.
        fields.KeepBufferedTexts();
        std::string_view whole;
        if (archive) {
            archive->ReadStringBytes(line.Str());
            whole = line.Str();
        } else {
            whole = stream.ReadLineView(line);
        }
        if (IsRecordEndLine(whole))
            return;
        fields.StoreLine(whole, false);
    }
}

// The stored numbers of a node built without them (an alias, a virtual
// folder), through its setters. A new node already holds every default, so
// a value equal to its default needs no setter call: the result is the
// same, and most records leave most of these keys out.
void SetStoredNumbers(CQbObject& node, const CStoredValues& values)
{
    node.SetID(values.id);
    if (values.checkCode != 0)
        node.SetCheckCode(values.checkCode);
    if (values.checkSize != 0)
        node.SetCheckSize(values.checkSize);
    if (values.state != STATE_NORMAL)
        node.SetState(values.state);
    if (values.method != METHOD_DEFAULT)
        node.SetMethod(values.method);
    if (values.rank != 0)
        node.SetRank(values.rank);
    if (values.score != 0)
        node.SetScore(values.score);
}

OwnedNode CRecordReader::BuildNode()
{
    const RecordFields& f = fields;
    const CStoredValues& v = f.values;
    std::string_view texts[CNodeTexts::FieldCount];
    std::size_t textBytes = 0;
    for (unsigned i = 0; i < CNodeTexts::FieldCount; ++i) {
        texts[i] = f.GetText(static_cast<CNodeTexts::Field>(i));
        textBytes += texts[i].size();
    }
    // The texts are placed right behind the node. An alias takes none
    // there: it keeps those its constructor gives it.
    CNodeArena::Extra extra;
    if (f.type != OBJECT_TYPE_LINK)
        extra.size = CNodeTexts::BlockSize(textBytes);
    switch (f.type) {
    // Nearly every record: built in one step.
    case OBJECT_TYPE_URL:
        return OwnedNode(new (arena, extra) CQbURL(v, texts, extra.storage));
    case OBJECT_TYPE_FOLDER:
        return OwnedNode(new (arena, extra) CQbFolder(v, texts, extra.storage));
    case OBJECT_TYPE_SEPARATOR:
        return OwnedNode(new (arena, extra) CQbSeparator(v, texts, extra.storage));
    case OBJECT_TYPE_LINK: {
        auto* link = new (arena, extra) CQbLink(CString(std::string(texts[CNodeTexts::Title])),
            CString(std::string(texts[CNodeTexts::Url])),
            CString(std::string(texts[CNodeTexts::Comment])), v.addTime, v.modifyTime, v.updateTime,
            v.visitTime, v.visitCount);
        OwnedNode node(link);
        link->SetOriginalID(f.originalID);
        SetStoredNumbers(*link, v);
        return node;
    }
    case OBJECT_TYPE_VIRTUALFOLDER: {
        auto* folder = new (arena, extra) CQbVirtualFolder(CString());
        OwnedNode node(folder);
        folder->SetSortColumn(f.vfColumn);
        folder->SetSortOrder(f.vfOrder);
        folder->SetLimit(f.vfLimit);
        // Through the setters, so that absent times stay 0.
        folder->SetAddTime(v.addTime);
        folder->SetModifyTime(v.modifyTime);
        folder->SetUpdateTime(v.updateTime);
        folder->SetVisitTime(v.visitTime);
        folder->SetVisitCount(v.visitCount);
        folder->SetStoredTexts(texts, extra.storage);
        SetStoredNumbers(*folder, v);
        return node;
    }
    default:
        return {};
    }
}

OwnedNode CRecordReader::ReadRecord(std::int32_t& childCount)
{
    ReadFields();
    OwnedNode node = BuildNode();
    // A virtual folder's children are generated, never stored; a node
    // without a child list reads no child records.
    childCount = node && node->GetChildren() && fields.type != OBJECT_TYPE_VIRTUALFOLDER
        ? fields.count
        : 0;
    return node;
}

// One level of nesting per entry instead of one call per level: the depth
// comes from the data, not from the program.
CQbObject* CRecordReader::ReadTree(CQbObjectVector* containers)
{
    std::int32_t count = 0;
    OwnedNode root = ReadRecord(count);
    if (!root)
        return nullptr;
    // Records come in traversal order, so the containers are listed in it.
    // They are gathered in small blocks and handed over at the end: a large
    // block taken while the nodes are made would have the allocator sort
    // out every small block freed before, in the middle of the reading.
    std::deque<CQbObject*> found;
    if (containers && root->GetChildren())
        found.push_back(root.get());
    struct Level
    {
        CQbObject* node;
        std::int32_t remaining;
    };
    std::vector<Level> levels;
    if (count > 0)
        levels.push_back({root.get(), count});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.remaining <= 0) {
            levels.pop_back();
            continue;
        }
        --level.remaining;
        CQbObject* parent = level.node;
        if (levels.size() >= static_cast<std::size_t>(MAX_RECORD_DEPTH))
            AfxThrowArchiveException(CArchiveException::genericException);
        OwnedNode child = ReadRecord(count);
        if (!child)
            continue;
        // Attached at once, so that the root owns every node read so far.
        // A new parentless node always passes the checks of the insert
        // operation, which would cost a set per child; this is the insert
        // without them.
        parent->GetChildren()->push_back(child.get());
        CQbObject* added = child.release();
        added->SetParent(parent);
        if (containers && added->GetChildren())
            found.push_back(added);
        if (count > 0)
            levels.push_back({added, count});
    }
    if (containers)
        containers->insert(containers->end(), found.begin(), found.end());
    return root.release();
}

} // namespace

bool IsRecordEnd(const CString& line)
{
    return IsRecordEndLine(line.Str());
}

void SplitKeyValue(std::string_view line, std::string_view& key, std::string_view& value)
{
    key = {};
    value = {};
    for (std::size_t pos = 0; pos < line.size();) {
        if (line[pos] == ':') {
            key = line.substr(0, pos);
            value = line.substr(pos + 1);
            return;
        }
        pos += Cp932CharLength(line.data() + pos, line.size() - pos);
    }
}

void SplitKeyValue(const CString& line, CString& key, CString& value)
{
    std::string_view keyView;
    std::string_view valueView;
    SplitKeyValue(std::string_view(line.Str()), keyView, valueView);
    key = CString(std::string(keyView));
    value = CString(std::string(valueView));
}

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

CQbObject* ReadObject(CQbStream& stream, CQbObjectVector* containers)
{
    CRecordReader reader(stream);
    return reader.ReadTree(containers);
}

void WriteKeyNumber(CQbStream& stream, const char* key, long long value)
{
    CString line(key);
    line += ':';
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    line.Append(digits, static_cast<int>(result.ptr - digits));
    stream.WriteLine(line);
}

void WriteKeyText(CQbStream& stream, const char* key, std::string_view value)
{
    CString line(key);
    line += ':';
    line.Str().append(value);
    stream.WriteLine(line);
}

std::int32_t ReadValueNumber(std::string_view value)
{
    return ParseNumber(value);
}
