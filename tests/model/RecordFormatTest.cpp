/*
 * Checks the text record format in which nodes are saved. Each node is a run of KEY:value lines
 * closed by a line holding only an underscore, and most values left at their defaults are not
 * written. A folder writes COUNT and is followed by the records of its children. Written and Read
 * send a node through WriteObjects and ReadObject over an in-memory line stream, and Read also
 * demands that the whole input is consumed. The cases cover key order, writing and parsing of
 * numbers, trimming of texts, virtual folders, aliases, unknown keys and kinds, the nesting limit,
 * cut-off input, nodes that are not persistent, and reading through an archive-backed stream.
 */
#include "model/QbArchiveStream.h"
#include "model/QbData.h"
#include "model/QbFolder.h"
#include "model/QbLink.h"
#include "model/QbSeparator.h"
#include "model/QbURL.h"
#include "model/QbVirtualFolder.h"
#include "platform/files/CMemFile.h"
#include "platform/streams/CArchive.h"
#include "platform/streams/CArchiveException.h"
#include "platform/text/Numbers.h"

#include "MemoryLineStream.h"
#include "NodeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <ctime>

namespace {

Lines Written(CQbObject* node)
{
    CMemoryLineStream stream;
    WriteObjects(stream, node);
    return stream.lines;
}

TreePtr Read(const Lines& lines)
{
    CMemoryLineStream stream(lines);
    TreePtr node(ReadObject(stream));
    // A record that leaves lines unread, or reads into the lines after it, fails here.
    EXPECT_TRUE(stream.Unread().empty());
    return node;
}

// Times other than 0, so that no constructor puts in the present time.
constexpr std::int32_t kAdd = 1000000001;
constexpr std::int32_t kModify = 1000000002;

// Every kind writes TYPE and ID. The four plain kinds also write their nonzero times, and an alias
// writes ORIGINALID even at -1. A virtual folder with zero times writes neither time.
TEST(RecordFormatTest, NodeWithDefaultsWritesOnlyItsKindAndId)
{
    struct Case
    {
        CQbObject* node;
        Lines lines;
    };
    auto* favorite = new CQbURL("", "", "", kAdd, kModify);
    auto* folder = new CQbFolder("", "", "", kAdd, kModify);
    auto* separator = new CQbSeparator("", "", "", kAdd, kModify);
    auto* alias = new CQbLink("", "", "", kAdd, kModify);
    auto* virtualFolder = new CQbVirtualFolder();
    virtualFolder->SetAddTime(0);
    virtualFolder->SetModifyTime(0);
    const Case cases[] = {
        {favorite, {"TYPE:1", "ID:-1", "ADDTIME:1000000001", "MODIFYTIME:1000000002", "_"}},
        {folder, {"TYPE:2", "ID:-1", "ADDTIME:1000000001", "MODIFYTIME:1000000002", "_"}},
        {alias,
            {"TYPE:3", "ID:-1", "ADDTIME:1000000001", "MODIFYTIME:1000000002", "ORIGINALID:-1",
                "_"}},
        {separator, {"TYPE:4", "ID:-1", "ADDTIME:1000000001", "MODIFYTIME:1000000002", "_"}},
        {virtualFolder, {"TYPE:5", "ID:-1", "_"}},
    };
    for (const Case& c : cases) {
        TreePtr owner(c.node);
        EXPECT_EQ(Written(c.node), c.lines) << c.node->GetType();
        TreePtr back = Read(c.lines);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->Equals(c.node)) << c.node->GetType();
    }
}

TEST(RecordFormatTest, EveryKeyOfAFavoriteRoundTripsInTableOrder)
{
    CQbURL node("Title", "http://example.jp/", "コメント", 11, 12, 13, 14, 15);
    node.SetID(42);
    node.SetRank(3);
    node.SetScore(-7);
    node.SetCheckURL("http://example.jp/check");
    node.SetCheckCode(404);
    node.SetCheckSize(2048);
    node.SetCheckMessage("Not Found");
    node.SetState(STATE_ERROR);
    node.SetMethod(METHOD_GET | METHOD_REGEX);
    node.SetCheckOption("A=1");
    node.SetOption("opt");
    const Lines lines {"TYPE:1", "ID:42", "TITLE:Title", "URL:http://example.jp/",
        "COMMENT:コメント", "ADDTIME:11", "MODIFYTIME:12", "UPDATETIME:13", "VISITTIME:14",
        "VISITCOUNT:15", "RANK:3", "SCORE:-7", "CHECKURL:http://example.jp/check", "CHECKCODE:404",
        "CHECKSIZE:2048", "CHECKMESSAGE:Not Found", "STATE:4", "METHOD:18", "CHECKOPTION:A=1",
        "OPTION:opt", "_"};
    EXPECT_EQ(Written(&node), lines);

    // A reader takes the keys in any order.
    Lines shuffled(lines.rbegin() + 1, lines.rend());
    shuffled.push_back("_");
    TreePtr back = Read(shuffled);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->Equals(&node));
    EXPECT_EQ(back->GetID(), 42);
    EXPECT_EQ(back->GetScore(), -7);
    EXPECT_EQ(back->GetMethod(), METHOD_GET | METHOD_REGEX);
    EXPECT_EQ(back->GetCheckOption(), "A=1");
}

// Numbers of every length and sign, written as the C library writes them.
TEST(RecordFormatTest, NumbersAreWrittenInPlainDecimal)
{
    // The last value is the smallest int32, written as -2147483647 - 1 because the literal
    // 2147483648 is not an int.
    for (const std::int32_t score :
        {1, -1, 9, 10, 99, 100, -100, 12345, 1000000000, 2147483647, -2147483647 - 1}) {
        CQbURL node("t", "u", "", 11, 12);
        node.SetScore(score);
        const Lines lines = Written(&node);
        // Each value must appear exactly as std::to_string writes it.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "SCORE:" + std::to_string(score)),
            lines.end())
            << score;
    }
}

TEST(RecordFormatTest, StateAndMethodAreLeftOutAtTheirDefaults)
{
    struct Case
    {
        std::int32_t state;
        std::int32_t method;
        Lines extra;
    };
    // STATE_NORMAL and METHOD_DEFAULT are left out. A method of 0 is not the default and so is
    // written, and an in-progress state is still written, as STATE:0.
    const Case cases[] = {
        {STATE_NORMAL, METHOD_DEFAULT, {}},
        {STATE_UPDATED, METHOD_DEFAULT, {"STATE:1"}},
        // A check or download in progress is stored as the normal state.
        {STATE_CHECKING, METHOD_DEFAULT, {"STATE:0"}},
        {STATE_DOWNLOADING, METHOD_DEFAULT, {"STATE:0"}},
        {STATE_TIMEOUT, 0, {"STATE:5", "METHOD:0"}},
    };
    for (const Case& c : cases) {
        CQbURL node("", "", "", kAdd, kModify);
        node.SetState(c.state);
        node.SetMethod(c.method);
        Lines expected {"TYPE:1", "ID:-1", "ADDTIME:1000000001", "MODIFYTIME:1000000002"};
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        expected.push_back("_");
        EXPECT_EQ(Written(&node), expected) << c.state;
        TreePtr back = Read(expected);
        EXPECT_EQ(back->GetMethod(), c.method);
        EXPECT_EQ(back->GetState(),
            c.state == STATE_CHECKING || c.state == STATE_DOWNLOADING ? STATE_NORMAL : c.state);
    }
}

TEST(RecordFormatTest, TextsLoseWhiteSpaceAtTheirEndsOnly)
{
    // The title loses its leading space and trailing tab but keeps the inner space. The all-space
    // URL is still written, as an empty value, and the colons in the comment survive.
    CQbURL node(" a b\t", "   ", "a:b:c", kAdd, kModify);
    // A double-byte character whose second byte is a space is no white space.
    node.SetOption("x\x81 ");
    // Returns, newlines and spaces at both ends go, leaving only line.
    node.SetCheckMessage("\r\n line \n");
    const Lines lines = Written(&node);
    EXPECT_EQ(lines,
        (Lines {"TYPE:1", "ID:-1", "TITLE:a b", "URL:", "COMMENT:a:b:c", "ADDTIME:1000000001",
            "MODIFYTIME:1000000002", "CHECKMESSAGE:line", "OPTION:x\x81 ", "_"}));
    TreePtr back = Read(lines);
    EXPECT_EQ(back->GetTitle(), "a b");
    EXPECT_EQ(back->GetURL(), "");
    EXPECT_EQ(back->GetComment(), "a:b:c");
    EXPECT_EQ(back->GetOption(), "x\x81 ");
}

TEST(RecordFormatTest, VirtualFolderKeepsItsSettingsAndNeverItsResults)
{
    CQbVirtualFolder plain("最新");
    plain.SetAddTime(0);
    plain.SetModifyTime(0);
    // At default settings and zero times a virtual folder writes only its kind, ID and title.
    EXPECT_EQ(Written(&plain), (Lines {"TYPE:5", "ID:-1", "TITLE:最新", "_"}));

    TreePtr folder(new CQbVirtualFolder("v"));
    auto* settings = static_cast<CQbVirtualFolder*>(folder.get());
    settings->SetSortColumn(3);
    settings->SetSortOrder(0);
    settings->SetLimit(0);
    settings->SetAddTime(5);
    settings->SetModifyTime(6);
    // A child of a virtual folder is never written: the record gets no COUNT and no child record
    // follows.
    AddChild(folder.get(), new CQbURL("result", "", "", kAdd, kModify));
    const Lines lines = Written(folder.get());
    EXPECT_EQ(lines,
        (Lines {"TYPE:5", "ID:-1", "TITLE:v", "ADDTIME:5", "MODIFYTIME:6", "VFCOLUMN:3",
            "VFORDER:0", "VFLIMIT:0", "_"}));
    TreePtr back = Read(lines);
    auto* read = dynamic_cast<CQbVirtualFolder*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetSortColumn(), 3);
    EXPECT_EQ(read->GetSortOrder(), 0);
    EXPECT_EQ(read->GetLimit(), 0);

    // Without times a virtual folder keeps 0; a COUNT in its record reads
    // no children, so the next record stays in the stream.
    CMemoryLineStream stream({"TYPE:5", "COUNT:1", "_", "TYPE:1", "_"});
    TreePtr withCount(ReadObject(stream));
    EXPECT_EQ(withCount->GetAddTime(), 0);
    EXPECT_EQ(withCount->GetModifyTime(), 0);
    EXPECT_TRUE(withCount->GetChildren()->empty());
    EXPECT_EQ(stream.Unread(), (Lines {"TYPE:1", "_"}));
}

// The root writes COUNT:2, the empty folder writes no COUNT, and the separator writes no TITLE
// because its title is empty.
TEST(RecordFormatTest, FolderCountsOnlyItsPersistentChildren)
{
    TreePtr root(new CQbFolder("root", "", "", kAdd, kModify));
    root->SetID(0);
    CQbObject* empty = AddChild(root.get(), new CQbFolder("empty", "", "", kAdd, kModify));
    empty->SetID(1);
    AddChild(root.get(), new CQbSeparator("", "", "", kAdd, kModify))->SetID(2);
    const Lines lines = Written(root.get());
    EXPECT_EQ(lines,
        (Lines {"TYPE:2", "ID:0", "TITLE:root", "ADDTIME:1000000001", "MODIFYTIME:1000000002",
            "COUNT:2", "_", "TYPE:2", "ID:1", "TITLE:empty", "ADDTIME:1000000001",
            "MODIFYTIME:1000000002", "_", "TYPE:4", "ID:2", "ADDTIME:1000000001",
            "MODIFYTIME:1000000002", "_"}));
    TreePtr back = Read(lines);
    EXPECT_TRUE(back->DeepEquals(root.get()));
    // Reading sets each child's parent to the folder it was read into.
    EXPECT_EQ(back->GetChildren()->at(0)->GetParent(), back.get());
}

TEST(RecordFormatTest, AliasWritesItsOwnValuesAndItsOriginalsCurrentId)
{
    TreePtr root(new CQbFolder("root", "", "", kAdd, kModify));
    CQbObject* original = AddChild(root.get(), new CQbURL("target", "http://t/", "", 7, 8));
    original->SetID(9);
    CQbLink* alias = AddChild(root.get(), new CQbLink("own", "", "", kAdd, kModify));
    // The stored ID 3 is stale. Writing uses the linked original's current ID 9 and also stores 9
    // in the alias, which stays linked.
    alias->SetOriginalID(3);
    alias->SetOriginal(original);
    alias->SetLinked(true);

    const Lines lines = Written(alias);
    EXPECT_EQ(lines,
        (Lines {"TYPE:3", "ID:-1", "TITLE:own", "ADDTIME:1000000001", "MODIFYTIME:1000000002",
            "ORIGINALID:9", "_"}));
    EXPECT_TRUE(alias->IsLinked());
    EXPECT_EQ(alias->GetOriginalID(), 9);

    TreePtr back = Read(lines);
    auto* read = dynamic_cast<CQbLink*>(back.get());
    ASSERT_NE(read, nullptr);
    // A read alias holds only the ID and is not linked until something resolves it.
    EXPECT_FALSE(read->IsLinked());
    EXPECT_EQ(read->GetOriginalID(), 9);
    EXPECT_EQ(read->GetTitle(), "own");
}

TEST(RecordFormatTest, ReaderSkipsWhatItDoesNotKnow)
{
    // The reader skips lines with no colon, empty lines, unknown keys and the lowercase key, so
    // TYPE:1 still counts. For a repeated key the last value wins. Numbers take their leading
    // digits (12abc gives 12, abc gives 0), clamp to the int32 range and skip the spaces before a
    // sign.
    CMemoryLineStream stream(
        {"no colon", "", "UNKNOWN:1", "type:2", "TYPE:1", "TITLE:first", "TITLE:second", "ID:12abc",
            "VISITCOUNT:abc", "RANK:99999999999", "SCORE:-99999999999", "CHECKCODE:  -42", "_"});
    TreePtr node(ReadObject(stream));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetType(), OBJECT_TYPE_URL);
    EXPECT_EQ(node->GetTitle(), "second");
    EXPECT_EQ(node->GetID(), 12);
    EXPECT_EQ(node->GetVisitCount(), 0);
    EXPECT_EQ(node->GetRank(), 2147483647);
    EXPECT_EQ(node->GetScore(), -2147483647 - 1);
    EXPECT_EQ(node->GetCheckCode(), -42);
    // Absent times become the present time, as in every node constructor.
    const std::int32_t now = static_cast<std::int32_t>(std::time(nullptr));
    // The tolerance of five seconds allows for the clock moving during the test.
    EXPECT_NEAR(node->GetAddTime(), now, 5);
    EXPECT_NEAR(node->GetModifyTime(), now, 5);
}

// A number reads as the C library's decimal conversion reads it, whatever
// the lengths of its key and its digits and wherever a byte that is no digit
// stands, from a line of its own and from a line inside an archive's buffer.
TEST(RecordFormatTest, NumbersReadAsTheDecimalConversionReadsThem)
{
    const char* const values[] = {"", "0", "7", "42", "1234", "12345", "1234567", "12345678",
        "123456789", "1300000000", "2147483647", "2147483648", "9999999999999999",
        "12345678901234567", "0000000000000042", "12x45678", "1234567x", "x2345678", "123456789x",
        "x300000000", "1300000x00", "13000000x0", " 12", "12 ", "-1", "+5", "1:2", "12345678:1"};
    struct Key
    {
        const char* name;
        // A pointer to the getter, so that one loop checks every key.
        std::int32_t (CQbObject::*get)() const;
    };
    const Key keys[] = {{"ID", &CQbObject::GetID}, {"RANK", &CQbObject::GetRank},
        {"CHECKSIZE", &CQbObject::GetCheckSize}, {"VISITCOUNT", &CQbObject::GetVisitCount}};
    for (const Key& key : keys) {
        for (const char* value : values) {
            const std::string line = std::string(key.name) + ":" + value;
            SCOPED_TRACE(line);
            const Lines lines {"TYPE:1", line, "_"};
            TreePtr fromLines = Read(lines);
            ASSERT_NE(fromLines, nullptr);
            // The expected value is whatever WinAtoi makes of the same text, so both readings must
            // agree with it exactly.
            EXPECT_EQ(((*fromLines).*key.get)(), WinAtoi(value));

            CMemFile file;
            {
                // The storing archive lives in its own scope, so it is closed and destroyed before
                // the file is rewound and loaded.
                CArchive archive(&file, CArchive::store);
                CQbArchiveStream stream(archive);
                for (const std::string& each : lines)
                    stream.WriteLine(CString(each));
                stream.Close();
            }
            file.SeekToBegin();
            CArchive archive(&file, CArchive::load);
            CQbArchiveStream stream(archive);
            // The same three lines, now read through the archive-backed stream.
            TreePtr fromArchive(ReadObject(stream));
            ASSERT_NE(fromArchive, nullptr);
            EXPECT_EQ(((*fromArchive).*key.get)(), WinAtoi(value));
        }
    }
}

TEST(RecordFormatTest, RecordOfUnknownKindIsLostAndItsChildrenMoveUp)
{
    // Kind 7 is unknown. ReadObject returns null after consuming only that record, and the counted
    // child stays in the stream to be read on its own.
    CMemoryLineStream stream(
        {"TYPE:7", "COUNT:1", "TITLE:lost", "_", "TYPE:1", "TITLE:child", "_", "_"});
    EXPECT_EQ(ReadObject(stream), nullptr);
    EXPECT_EQ(stream.Unread(), (Lines {"TYPE:1", "TITLE:child", "_", "_"}));
    TreePtr child(ReadObject(stream));
    EXPECT_EQ(child->GetTitle(), "child");
    // A record without TYPE is of no kind either.
    EXPECT_EQ(ReadObject(stream), nullptr);

    // An unknown kind among a folder's children: the folder reads as many
    // records as it counted, the lost one included.
    TreePtr folder = Read({"TYPE:2", "COUNT:2", "_", "TYPE:0", "_", "TYPE:4", "_"});
    ASSERT_EQ(folder->GetChildren()->size(), 1u);
    EXPECT_EQ(folder->GetChildren()->at(0)->GetType(), OBJECT_TYPE_SEPARATOR);
}

TEST(RecordFormatTest, KeyEndsAtTheFirstColonOfTheLine)
{
    struct Case
    {
        std::string line;
        std::string key;
        std::string value;
    };
    // In the last two cases the ':' after \x81 is that character's second byte. So the key of
    // \x81:A:v runs to the colon after A, and \x81: holds no colon at all.
    const Case cases[] = {
        {"TITLE:a:b", "TITLE", "a:b"},
        {":x", "", "x"},
        {"KEY:", "KEY", ""},
        {"no colon", "", ""},
        {"", "", ""},
        // The second byte of a double-byte character is never a ':'.
        {"\x81:A:v", "\x81:A", "v"},
        {"\x81:", "", ""},
    };
    for (const Case& c : cases) {
        // Both strings start stale, so every split must overwrite both, with empty strings when
        // the line has no colon.
        CString key = "stale";
        CString value = "stale";
        SplitKeyValue(CString(c.line), key, value);
        EXPECT_EQ(key.Str(), c.key) << c.line;
        EXPECT_EQ(value.Str(), c.value) << c.line;
    }
}

// Builds depth nested records: depth - 1 folders, each counting one child, around a single
// favorite. Depth 3 gives folder, folder, favorite.
Lines Nested(int depth)
{
    Lines lines;
    for (int i = 0; i < depth - 1; ++i) {
        lines.push_back("TYPE:2");
        lines.push_back("COUNT:1");
        lines.push_back("_");
    }
    lines.push_back("TYPE:1");
    lines.push_back("_");
    return lines;
}

TEST(RecordFormatTest, NestingIsReadToItsLimitAndRefusedBeyond)
{
    TreePtr deepest = Read(Nested(MAX_RECORD_DEPTH));
    ASSERT_NE(deepest, nullptr);
    int depth = 1;
    // The walk stops at the favorite, whose GetChildren is null. Starting at 1 and adding one per
    // folder passed counts every level.
    for (CQbObject* node = deepest.get(); node->GetChildren(); node = node->GetChildren()->at(0))
        ++depth;
    EXPECT_EQ(depth, MAX_RECORD_DEPTH);

    // The nodes built before the refusal are deleted (the sanitizers watch).
    CMemoryLineStream stream(Nested(MAX_RECORD_DEPTH + 1));
    // One level past the limit must throw the generic archive exception instead of returning a
    // tree.
    try {
        ReadObject(stream);
        ADD_FAILURE() << "read past the nesting limit";
    } catch (const CArchiveException& error) {
        EXPECT_EQ(error.m_cause, CArchiveException::genericException);
    }
}

TEST(RecordFormatTest, TreesTooDeepToReadAreNeverWritten)
{
    TreePtr root {new CQbFolder("root")};
    CQbObject* folder = root.get();
    // The root plus MAX_RECORD_DEPTH - 1 nested folders make exactly the deepest tree the reader
    // accepts.
    for (int level = 1; level < MAX_RECORD_DEPTH; ++level) {
        CQbObject* child = new CQbFolder("f");
        folder->InsertChild(child, nullptr);
        folder = child;
    }
    CMemoryLineStream fits;
    WriteObjects(fits, root.get());
    CMemoryLineStream readBack(fits.lines);
    TreePtr copy(ReadObject(readBack));
    EXPECT_NE(copy, nullptr);

    // A favorite under the deepest folder adds one level, so the writer must throw instead of
    // writing records that ReadObject refuses.
    folder->InsertChild(new CQbURL("one level too deep", "http://x/"), nullptr);
    CMemoryLineStream tooDeep;
    try {
        WriteObjects(tooDeep, root.get());
        ADD_FAILURE() << "wrote a tree the reader refuses";
    } catch (const CArchiveException& error) {
        EXPECT_EQ(error.m_cause, CArchiveException::genericException);
    }
}

TEST(RecordFormatTest, StreamEndingInsideATreeLeavesNothingBehind)
{
    // A record without its closing line, a folder given fewer children than its COUNT, and a count
    // far beyond the input: each must throw.
    const Lines cases[] = {
        {"TYPE:1", "TITLE:no end"},
        {"TYPE:2", "COUNT:3", "_", "TYPE:1", "_", "TYPE:2", "COUNT:5", "_", "TYPE:1", "_"},
        {"TYPE:2", "COUNT:2147483647", "_", "TYPE:4", "_"},
    };
    for (const Lines& lines : cases) {
        CMemoryLineStream stream(lines);
        EXPECT_THROW(ReadObject(stream), CArchiveException) << lines.size();
    }
}

TEST(RecordFormatTest, NodeThatIsNotPersistentWritesNothing)
{
    class CTransient : public CQbURL
    {
    public:
        // A favorite that reports itself as not persistent.
        bool IsPersistent() const override { return false; }
    };
    TreePtr folder(new CQbFolder("f", "", "", kAdd, kModify));
    AddChild(folder.get(), new CTransient());
    // The transient child is neither written nor counted, so the folder writes no COUNT.
    EXPECT_EQ(Written(folder.get()),
        (Lines {"TYPE:2", "ID:-1", "TITLE:f", "ADDTIME:1000000001", "MODIFYTIME:1000000002", "_"}));
    CTransient alone;
    // On its own it writes no lines at all, not even TYPE.
    EXPECT_TRUE(Written(&alone).empty());
}

} // namespace
