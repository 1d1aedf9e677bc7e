// Reading records back into trees of nodes (ReadObject): the lines of a
// block gathered into one record's values, the node built from them in the
// document's node arena, and the tree put together level by level, its
// nesting bounded. Also the end-of-block test and a value's number, which
// the data sets' own headers read the same way. Writing records is
// RecordWriter.cpp's; splitting a line at its key is QbData.cpp's.
#include "model/QbData.h"

#include "model/NodeLists.h"
#include "model/QbArchiveStream.h"
#include "model/QbFolder.h"
#include "model/QbLink.h"
#include "model/QbSeparator.h"
#include "model/QbURL.h"
#include "model/QbVirtualFolder.h"
#include "platform/streams/CArchiveException.h"
#include "platform/text/Numbers.h"

#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <typeinfo>
#include <vector>

namespace {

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

CQbObject* ReadObject(CQbStream& stream, CQbObjectVector* containers)
{
    CRecordReader reader(stream);
    return reader.ReadTree(containers);
}

std::int32_t ReadValueNumber(std::string_view value)
{
    return ParseNumber(value);
}
