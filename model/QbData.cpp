#include "model/QbData.h"

#include "model/NodeLists.h"
#include "model/QbFolder.h"
#include "model/QbLink.h"
#include "model/QbSeparator.h"
#include "model/QbURL.h"
#include "model/QbVirtualFolder.h"
#include "platform/CArchiveException.h"
#include "platform/Mbcs.h"
#include "platform/Numbers.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

namespace {

bool IsWhiteSpaceByte(unsigned char b)
{
    return b == ' ' || (b >= '\t' && b <= '\r');
}

// The text without white space at its ends. A byte of a double-byte
// character never counts as white space, so the end is found walking
// forward; most texts end in no white space and skip that walk.
std::string_view TrimmedView(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size() && IsWhiteSpaceByte(static_cast<unsigned char>(text[begin])))
        ++begin;
    if (begin == text.size())
        return {};
    if (!IsWhiteSpaceByte(static_cast<unsigned char>(text.back())))
        return text.substr(begin);
    std::size_t end = begin;
    for (std::size_t pos = begin; pos < text.size();) {
        const std::size_t n = Cp932CharLength(text.data() + pos, text.size() - pos);
        if (n != 1 || !IsWhiteSpaceByte(static_cast<unsigned char>(text[pos])))
            end = pos + n;
        pos += n;
    }
    return text.substr(begin, end - begin);
}

// Writes the lines of node records through one reused buffer.
class CRecordWriter
{
public:
    explicit CRecordWriter(CQbStream& stream)
        : stream(stream)
    {
    }

    void Number(const char* key, long long value)
    {
        std::string& text = Start(key);
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        text.append(digits, result.ptr);
        stream.WriteLine(line);
    }

    void NumberUnless(const char* key, std::int32_t value, std::int32_t omitted)
    {
        if (value != omitted)
            Number(key, value);
    }

    // An empty text writes nothing; a text of white space writes an empty value.
    void Text(const char* key, const CString& value)
    {
        if (value.IsEmpty())
            return;
        std::string& text = Start(key);
        text.append(TrimmedView(value.Str()));
        stream.WriteLine(line);
    }

    void End()
    {
        line.Str().assign(RECORD_END);
        stream.WriteLine(line);
    }

    void Record(CQbObject* node, std::size_t childCount);

private:
    std::string& Start(const char* key)
    {
        std::string& text = line.Str();
        text.assign(key);
        text.push_back(':');
        return text;
    }

    CQbStream& stream;
    CString line;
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

    Number("TYPE", type);
    Number("ID", node->GetID());
    Text("TITLE", node->GetTitle());
    Text("URL", node->GetURL());
    Text("COMMENT", node->GetComment());
    NumberUnless("ADDTIME", node->GetAddTime(), 0);
    NumberUnless("MODIFYTIME", node->GetModifyTime(), 0);
    NumberUnless("UPDATETIME", node->GetUpdateTime(), 0);
    NumberUnless("VISITTIME", node->GetVisitTime(), 0);
    NumberUnless("VISITCOUNT", node->GetVisitCount(), 0);
    NumberUnless("RANK", node->GetRank(), 0);
    NumberUnless("SCORE", node->GetScore(), 0);
    Text("CHECKURL", node->GetCheckURL());
    NumberUnless("CHECKCODE", node->GetCheckCode(), 0);
    NumberUnless("CHECKSIZE", node->GetCheckSize(), 0);
    Text("CHECKMESSAGE", node->GetCheckMessage());
    // A check or download in progress is not a state worth keeping.
    const std::int32_t state = node->GetState();
    if (state == STATE_CHECKING || state == STATE_DOWNLOADING)
        Number("STATE", STATE_NORMAL);
    else
        NumberUnless("STATE", state, STATE_NORMAL);
    NumberUnless("METHOD", node->GetMethod(), METHOD_DEFAULT);
    Text("CHECKOPTION", node->GetCheckOption());
    Text("OPTION", node->GetOption());
    if (type == OBJECT_TYPE_FOLDER && childCount > 0) {
        Number("COUNT", static_cast<long long>(childCount));
    } else if (link) {
        Number("ORIGINALID", link->GetOriginalID());
    } else if (type == OBJECT_TYPE_VIRTUALFOLDER) {
        if (const auto* folder = dynamic_cast<const CQbVirtualFolder*>(node)) {
            NumberUnless("VFCOLUMN", folder->GetSortColumn(), 0);
            NumberUnless("VFORDER", folder->GetSortOrder(), 1);
            NumberUnless("VFLIMIT", folder->GetLimit(), 10);
        }
    }
    End();
}

enum class Field
{
    Type,
    ID,
    Title,
    URL,
    Comment,
    AddTime,
    ModifyTime,
    UpdateTime,
    VisitTime,
    VisitCount,
    Rank,
    Score,
    CheckURL,
    CheckCode,
    CheckSize,
    CheckMessage,
    State,
    Method,
    CheckOption,
    Option,
    Count,
    OriginalID,
    VFColumn,
    VFOrder,
    VFLimit,
    Unknown,
};

struct FieldName
{
    const char* name;
    Field field;
};

// Keys by length, so that a line costs one or two comparisons.
Field FindField(std::string_view key)
{
    static const FieldName length2[] = {{"ID", Field::ID}};
    static const FieldName length3[] = {{"URL", Field::URL}};
    static const FieldName length4[] = {{"TYPE", Field::Type}, {"RANK", Field::Rank}};
    static const FieldName length5[] = {{"TITLE", Field::Title}, {"SCORE", Field::Score},
        {"STATE", Field::State}, {"COUNT", Field::Count}};
    static const FieldName length6[] = {{"METHOD", Field::Method}, {"OPTION", Field::Option}};
    static const FieldName length7[] = {{"ADDTIME", Field::AddTime}, {"COMMENT", Field::Comment},
        {"VFORDER", Field::VFOrder}, {"VFLIMIT", Field::VFLimit}};
    static const FieldName length8[]
        = {{"CHECKURL", Field::CheckURL}, {"VFCOLUMN", Field::VFColumn}};
    static const FieldName length9[] = {{"VISITTIME", Field::VisitTime},
        {"CHECKCODE", Field::CheckCode}, {"CHECKSIZE", Field::CheckSize}};
    static const FieldName length10[]
        = {{"MODIFYTIME", Field::ModifyTime}, {"UPDATETIME", Field::UpdateTime},
            {"VISITCOUNT", Field::VisitCount}, {"ORIGINALID", Field::OriginalID}};
    static const FieldName length11[] = {{"CHECKOPTION", Field::CheckOption}};
    static const FieldName length12[] = {{"CHECKMESSAGE", Field::CheckMessage}};

    const FieldName* first = nullptr;
    std::size_t count = 0;
    switch (key.size()) {
#define QUIBEL_FIELDS(n)                                                                           \
    case n:                                                                                        \
        first = length##n;                                                                         \
        count = sizeof length##n / sizeof length##n[0];                                            \
        break;
        QUIBEL_FIELDS(2)
        QUIBEL_FIELDS(3)
        QUIBEL_FIELDS(4)
        QUIBEL_FIELDS(5)
        QUIBEL_FIELDS(6)
        QUIBEL_FIELDS(7)
        QUIBEL_FIELDS(8)
        QUIBEL_FIELDS(9)
        QUIBEL_FIELDS(10)
        QUIBEL_FIELDS(11)
        QUIBEL_FIELDS(12)
#undef QUIBEL_FIELDS
    default:
        return Field::Unknown;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (std::memcmp(first[i].name, key.data(), key.size()) == 0)
            return first[i].field;
    }
    return Field::Unknown;
}

// The values of one record, at the defaults a reader assumes for absent keys.
// The texts keep their memory from record to record.
struct RecordFields
{
    void Reset()
    {
        type = 0;
        id = -1;
        title.Empty();
        url.Empty();
        comment.Empty();
        addTime = modifyTime = updateTime = visitTime = visitCount = 0;
        rank = score = 0;
        checkURL.Empty();
        checkCode = checkSize = 0;
        checkMessage.Empty();
        state = STATE_NORMAL;
        method = METHOD_DEFAULT;
        checkOption.Empty();
        option.Empty();
        count = 0;
        originalID = -1;
        vfColumn = 0;
        vfOrder = 1;
        vfLimit = 10;
    }

    std::int32_t type = 0;
    std::int32_t id = -1;
    CString title;
    CString url;
    CString comment;
    std::int32_t addTime = 0;
    std::int32_t modifyTime = 0;
    std::int32_t updateTime = 0;
    std::int32_t visitTime = 0;
    std::int32_t visitCount = 0;
    std::int32_t rank = 0;
    std::int32_t score = 0;
    CString checkURL;
    std::int32_t checkCode = 0;
    std::int32_t checkSize = 0;
    CString checkMessage;
    std::int32_t state = STATE_NORMAL;
    std::int32_t method = METHOD_DEFAULT;
    CString checkOption;
    CString option;
    std::int32_t count = 0;
    std::int32_t originalID = -1;
    std::int32_t vfColumn = 0;
    std::int32_t vfOrder = 1;
    std::int32_t vfLimit = 10;
};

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
    }

    CQbObject* ReadTree();

private:
    // Reads one block: the node it describes (null for an unknown kind) and
    // the number of child records that follow it for this node.
    OwnedNode ReadRecord(std::int32_t& childCount);
    void ReadFields();
    OwnedNode BuildNode() const;

    CQbStream& stream;
    CString line;
    RecordFields fields;
};

void CRecordReader::ReadFields()
{
    fields.Reset();
    while (true) {
        stream.ReadLine(line);
        if (IsRecordEnd(line))
            return;
        std::string_view key;
        std::string_view value;
        SplitKeyValue(std::string_view(line.Str()), key, value);
        CString* text = nullptr;
        std::int32_t* number = nullptr;
        switch (FindField(key)) {
        case Field::Type:
            number = &fields.type;
            break;
        case Field::ID:
            number = &fields.id;
            break;
        case Field::Title:
            text = &fields.title;
            break;
        case Field::URL:
            text = &fields.url;
            break;
        case Field::Comment:
            text = &fields.comment;
            break;
        case Field::AddTime:
            number = &fields.addTime;
            break;
        case Field::ModifyTime:
            number = &fields.modifyTime;
            break;
        case Field::UpdateTime:
            number = &fields.updateTime;
            break;
        case Field::VisitTime:
            number = &fields.visitTime;
            break;
        case Field::VisitCount:
            number = &fields.visitCount;
            break;
        case Field::Rank:
            number = &fields.rank;
            break;
        case Field::Score:
            number = &fields.score;
            break;
        case Field::CheckURL:
            text = &fields.checkURL;
            break;
        case Field::CheckCode:
            number = &fields.checkCode;
            break;
        case Field::CheckSize:
            number = &fields.checkSize;
            break;
        case Field::CheckMessage:
            text = &fields.checkMessage;
            break;
        case Field::State:
            number = &fields.state;
            break;
        case Field::Method:
            number = &fields.method;
            break;
        case Field::CheckOption:
            text = &fields.checkOption;
            break;
        case Field::Option:
            text = &fields.option;
            break;
        case Field::Count:
            number = &fields.count;
            break;
        case Field::OriginalID:
            number = &fields.originalID;
            break;
        case Field::VFColumn:
            number = &fields.vfColumn;
            break;
        case Field::VFOrder:
            number = &fields.vfOrder;
            break;
        case Field::VFLimit:
            number = &fields.vfLimit;
            break;
        case Field::Unknown:
            break;
        }
        if (text)
            text->Str().assign(value.data(), value.size());
        else if (number)
            *number = ReadValueNumber(value);
    }
}

OwnedNode CRecordReader::BuildNode() const
{
    const RecordFields& f = fields;
    OwnedNode node;
    switch (f.type) {
    case OBJECT_TYPE_URL:
        node.reset(new CQbURL(f.title, f.url, f.comment, f.addTime, f.modifyTime, f.updateTime,
            f.visitTime, f.visitCount));
        break;
    case OBJECT_TYPE_FOLDER:
        node.reset(new CQbFolder(f.title, f.url, f.comment, f.addTime, f.modifyTime, f.updateTime,
            f.visitTime, f.visitCount));
        break;
    case OBJECT_TYPE_LINK: {
        auto* link = new CQbLink(f.title, f.url, f.comment, f.addTime, f.modifyTime, f.updateTime,
            f.visitTime, f.visitCount);
        node.reset(link);
        link->SetOriginalID(f.originalID);
        break;
    }
    case OBJECT_TYPE_SEPARATOR:
        node.reset(new CQbSeparator(f.title, f.url, f.comment, f.addTime, f.modifyTime,
            f.updateTime, f.visitTime, f.visitCount));
        break;
    case OBJECT_TYPE_VIRTUALFOLDER: {
        auto* folder = new CQbVirtualFolder(f.title);
        node.reset(folder);
        folder->SetSortColumn(f.vfColumn);
        folder->SetSortOrder(f.vfOrder);
        folder->SetLimit(f.vfLimit);
        // Through the setters, so that absent times stay 0.
        folder->SetTitle(f.title);
        folder->SetURL(f.url);
        folder->SetComment(f.comment);
        folder->SetAddTime(f.addTime);
        folder->SetModifyTime(f.modifyTime);
        folder->SetUpdateTime(f.updateTime);
        folder->SetVisitTime(f.visitTime);
        folder->SetVisitCount(f.visitCount);
        break;
    }
    default:
        return node;
    }
    node->SetID(f.id);
    node->SetCheckURL(f.checkURL);
    node->SetCheckCode(f.checkCode);
    node->SetCheckSize(f.checkSize);
    node->SetCheckMessage(f.checkMessage);
    node->SetState(f.state);
    node->SetMethod(f.method);
    node->SetCheckOption(f.checkOption);
    node->SetOption(f.option);
    node->SetRank(f.rank);
    node->SetScore(f.score);
    return node;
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
CQbObject* CRecordReader::ReadTree()
{
    std::int32_t count = 0;
    OwnedNode root = ReadRecord(count);
    if (!root)
        return nullptr;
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
        CQbObject* added = child.release();
        parent->InsertChild(added, nullptr);
        if (count > 0)
            levels.push_back({added, count});
    }
    return root.release();
}

} // namespace

bool IsRecordEnd(const CString& line)
{
    const std::string& text = line.Str();
    return text.size() == 1 && text[0] == RECORD_END[0];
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
    // Depth first with a stack of pending nodes, children in order.
    std::vector<CQbObject*> pending {node};
    CQbObjectVector children;
    while (!pending.empty()) {
        CQbObject* current = pending.back();
        pending.pop_back();
        int count = 0;
        children.clear();
        GetPersistentChildren(current, children, count);
        writer.Record(current, children.size());
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

CQbObject* ReadObject(CQbStream& stream)
{
    CRecordReader reader(stream);
    return reader.ReadTree();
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
    return WinAtoi(value.data());
}
