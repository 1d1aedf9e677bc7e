// Random trees through every medium of the record format: whatever the
// program holds comes back equal, and damaged data never reads outside its
// block.
#include "model/GlobalDataTransfer.h"
#include "model/LinkManager.h"
#include "model/NodeLists.h"
#include "model/QbArchiveStream.h"
#include "model/QbFileData.h"
#include "model/QbFolder.h"
#include "model/QbLink.h"
#include "model/QbSeparator.h"
#include "model/QbTextStream.h"
#include "model/QbURL.h"
#include "model/QbVirtualFolder.h"
#include "platform/errors/CMemoryException.h"
#include "platform/errors/WinError.h"
#include "platform/files/CFile.h"
#include "platform/memory/GlobalMemory.h"
#include "platform/streams/CArchive.h"

#include "../support/TestEnvironment.h"
#include "MemoryLineStream.h"
#include "NodeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ios>
#include <random>
#include <string>
#include <vector>

namespace {

// Pieces of the texts users keep: Japanese whose second byte is '\' or '|',
// half-width katakana, ':' (the key separator), white space and line breaks
// inside a value.
const char* const kWords[] = {"ブックマーク", "表示", "ソフト", "能力", "―", "ｱｲｳｴｵ",
    "http://例え.jp/a?b=1&c=2", "a:b", ":", "\\", "~", "#", "x", "Qt 6", "日本語のページ"};
const char* const kGaps[] = {" ", "\t", "\n", "\r\n", "\r", "  ", ""};

class CTreeGenerator
{
public:
    explicit CTreeGenerator(unsigned seed)
        : random(seed)
    {
    }

    int Below(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
    std::int32_t AnyNumber() { return static_cast<std::int32_t>(random()); }
    std::int32_t NonZero()
    {
        const std::int32_t n = AnyNumber();
        return n == 0 ? 1 : n;
    }

    // Empty now and then; otherwise words with white space between them but
    // none at the ends, since the writer trims the ends. Rarely long enough
    // for every length prefix and for a read across the file's windows.
    CString Text()
    {
        if (Below(3) == 0)
            return CString();
        std::string text = kWords[Below(std::size(kWords))];
        const int words = Below(6);
        for (int i = 0; i < words; ++i) {
            text += kGaps[Below(std::size(kGaps))];
            text += kWords[Below(std::size(kWords))];
        }
        if (longTexts && Below(40) == 0) {
            const std::size_t lengths[] = {254, 255, 4100, 65533, 65534, 70000};
            const std::size_t length = lengths[Below(std::size(lengths))];
            while (text.size() < length)
                text += "ブ";
            text.resize(length);
            text.back() = 'z';
        }
        return CString(text);
    }

    void Attributes(CQbObject* node)
    {
        node->SetTitle(Text());
        node->SetURL(Text());
        node->SetComment(Text());
        node->SetAddTime(NonZero());
        node->SetModifyTime(NonZero());
        node->SetUpdateTime(Below(2) ? AnyNumber() : 0);
        node->SetVisitTime(Below(2) ? AnyNumber() : 0);
        node->SetVisitCount(Below(2) ? AnyNumber() : 0);
        node->SetRank(Below(2) ? AnyNumber() : 0);
        node->SetScore(Below(2) ? AnyNumber() : 0);
        node->SetCheckURL(Text());
        node->SetCheckCode(Below(2) ? AnyNumber() : 0);
        node->SetCheckSize(Below(2) ? AnyNumber() : 0);
        node->SetCheckMessage(Text());
        node->SetState(Below(6));
        node->SetMethod(Below(3) ? METHOD_DEFAULT : Below(32));
        node->SetCheckOption(Below(2) ? CString("A=1\nB=ブ") : CString());
        node->SetOption(Text());
    }

    // A tree of about `size` nodes of every kind under a folder. The IDs are
    // unique and the aliases name some of the favorites and folders.
    CQbObject* Tree(int size)
    {
        auto* root = new CQbFolder();
        Attributes(root);
        std::vector<CQbObject*> folders {root};
        std::vector<CQbObject*> aliases;
        for (int i = 1; i < size; ++i) {
            CQbObject* parent
                = folders[static_cast<std::size_t>(Below(static_cast<int>(folders.size())))];
            CQbObject* node = nullptr;
            switch (Below(8)) {
            case 0:
            case 1:
                node = new CQbFolder();
                break;
            case 2:
                node = new CQbSeparator();
                break;
            case 3:
                // An alias that stands for nothing ignores its setters:
                // its own values come with it.
                node = new CQbLink(Text(), Text(), Text(), NonZero(), NonZero(),
                    Below(2) ? AnyNumber() : 0, Below(2) ? AnyNumber() : 0,
                    Below(2) ? AnyNumber() : 0);
                aliases.push_back(node);
                break;
            case 4: {
                auto* folder = new CQbVirtualFolder();
                folder->SetSortColumn(Below(3) ? 0 : Below(20));
                folder->SetSortOrder(Below(3) ? 1 : Below(2));
                const std::int32_t limits[] = {10, 0, Below(200)};
                folder->SetLimit(limits[Below(3)]);
                node = folder;
                break;
            }
            default:
                node = new CQbURL();
                break;
            }
            Attributes(node);
            parent->InsertChild(node, nullptr);
            if (node->GetType() == OBJECT_TYPE_FOLDER)
                folders.push_back(node);
        }
        CQbObjectVector all = GetObjectAndDescendants(root);
        std::vector<std::int32_t> ids;
        for (std::size_t i = 0; i < all.size(); ++i)
            ids.push_back(static_cast<std::int32_t>(i * 3 + static_cast<std::size_t>(Below(3))));
        std::shuffle(ids.begin(), ids.end(), random);
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i]->SetID(ids[i]);
        for (CQbObject* node : aliases) {
            // An original in the tree, or one that is gone.
            CQbObject* original
                = all[static_cast<std::size_t>(Below(static_cast<int>(all.size())))];
            static_cast<CQbLink*>(node)->SetOriginalID(
                original->GetType() == OBJECT_TYPE_LINK ? 999999 : original->GetID());
        }
        return root;
    }

    CTreeState State(CQbObject* root)
    {
        CQbObjectVector containers;
        for (CQbObject* node : GetObjectAndDescendants(root)) {
            if (node->GetChildren())
                containers.push_back(node);
        }
        CTreeState state;
        CQbObjectVector expanded;
        for (CQbObject* node : containers) {
            if (Below(2))
                expanded.push_back(node);
        }
        if (expanded.empty())
            expanded.push_back(root);
        state.SetSelectedFolder(
            containers[static_cast<std::size_t>(Below(static_cast<int>(containers.size())))]);
        state.SetExpandedFolders(expanded);
        return state;
    }

    std::mt19937 random;
    bool longTexts = true;
};

struct LoadedRoots
{
    explicit LoadedRoots(const CQbObjectVector& nodes)
    {
        for (CQbObject* node : nodes)
            owned.emplace_back(node);
    }
    std::vector<TreePtr> owned;
};

// The node as a reader gets it back: busy states are stored as normal.
void ExpectSameTree(CQbObject* source, CQbObject* loaded, const std::string& where)
{
    const CQbObjectVector from = GetObjectAndDescendants(source);
    const CQbObjectVector to = GetObjectAndDescendants(loaded);
    ASSERT_EQ(from.size(), to.size()) << where;
    for (CQbObject* node : from) {
        if (node->GetState() == STATE_CHECKING || node->GetState() == STATE_DOWNLOADING)
            node->SetState(STATE_NORMAL);
    }
    EXPECT_TRUE(loaded->DeepEquals(source)) << where;
    for (std::size_t i = 0; i < from.size(); ++i) {
        ASSERT_EQ(to[i]->GetType(), from[i]->GetType()) << where << " node " << i;
        EXPECT_EQ(to[i]->GetID(), from[i]->GetID()) << where << " node " << i;
        EXPECT_TRUE(to[i]->Equals(from[i])) << where << " node " << i;
        if (auto* link = dynamic_cast<CQbLink*>(from[i])) {
            EXPECT_EQ(static_cast<CQbLink*>(to[i])->GetOriginalID(), link->GetOriginalID())
                << where;
        }
        if (auto* folder = dynamic_cast<CQbVirtualFolder*>(from[i])) {
            auto* back = static_cast<CQbVirtualFolder*>(to[i]);
            EXPECT_EQ(back->GetSortColumn(), folder->GetSortColumn()) << where;
            EXPECT_EQ(back->GetSortOrder(), folder->GetSortOrder()) << where;
            EXPECT_EQ(back->GetLimit(), folder->GetLimit()) << where;
        }
        if (to[i] != loaded) {
            const auto parent = std::find(from.begin(), from.end(), from[i]->GetParent());
            ASSERT_NE(parent, from.end()) << where;
            EXPECT_EQ(to[i]->GetParent(), to[static_cast<std::size_t>(parent - from.begin())])
                << where;
        }
    }
}

void ExpectSameState(const CTreeState& loaded, const CTreeState& saved, const std::string& where)
{
    EXPECT_EQ(loaded.GetSelectedFolderID(), saved.GetSelectedFolderID()) << where;
    EXPECT_EQ(loaded.GetExpandedFolderIDs(), saved.GetExpandedFolderIDs()) << where;
}

CQbFileData ThroughGlobalBlock(CQbFileData& data)
{
    HGLOBAL block = nullptr;
    EXPECT_TRUE(SaveDataToGlobal(block, data));
    CQbFileData loaded({}, CTreeState());
    EXPECT_TRUE(LoadDataFromGlobal(block, loaded));
    return loaded;
}

CQbFileData ThroughArchiveFile(CQbFileData& data, const std::string& path)
{
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive archive(&file, CArchive::store);
        CQbArchiveStream stream(archive);
        EXPECT_TRUE(data.Save(stream));
        stream.Close();
    }
    CFile file(path.c_str(), CFile::modeRead);
    CArchive archive(&file, CArchive::load);
    CQbArchiveStream stream(archive);
    CQbFileData loaded({}, CTreeState());
    EXPECT_TRUE(loaded.Load(stream));
    return loaded;
}

CQbFileData ThroughTextFile(CQbFileData& data, const std::string& path)
{
    {
        CTextFileOutput output(path.c_str());
        output.exceptions(std::ios_base::failbit | std::ios_base::badbit);
        CQbTextStream stream(output);
        EXPECT_TRUE(data.Save(stream));
        stream.Close();
    }
    CTextFileInput input(path.c_str());
    input.exceptions(std::ios_base::failbit | std::ios_base::badbit);
    CQbTextStream stream(input);
    CQbFileData loaded({}, CTreeState());
    EXPECT_TRUE(loaded.Load(stream));
    return loaded;
}

TEST(RecordRoundTripTest, RandomTreesComeBackEqualThroughEveryMedium)
{
    const std::string folder = testenv::MakeTempFolder("round-trip");
    for (unsigned seed = 1; seed <= 12; ++seed) {
        CTreeGenerator generate(seed);
        TreePtr root(generate.Tree(40 + generate.Below(120)));
        const CTreeState state = generate.State(root.get());
        CQbFileData data({root.get()}, state);
        const std::string where = "seed " + std::to_string(seed);

        CQbFileData fromBlock = ThroughGlobalBlock(data);
        LoadedRoots blockOwner(fromBlock.roots);
        ASSERT_EQ(fromBlock.roots.size(), 1u) << where;
        ExpectSameTree(root.get(), fromBlock.roots[0], where + " block");
        ExpectSameState(fromBlock.treeState, state, where + " block");

        CQbFileData fromQbd = ThroughArchiveFile(data, folder + "/data.qbd");
        LoadedRoots qbdOwner(fromQbd.roots);
        ASSERT_EQ(fromQbd.roots.size(), 1u) << where;
        ExpectSameTree(root.get(), fromQbd.roots[0], where + " qbd");
        ExpectSameState(fromQbd.treeState, state, where + " qbd");

        CQbFileData fromQbt = ThroughTextFile(data, folder + "/data.qbt");
        LoadedRoots qbtOwner(fromQbt.roots);
        ASSERT_EQ(fromQbt.roots.size(), 1u) << where;
        ExpectSameTree(root.get(), fromQbt.roots[0], where + " qbt");
        ExpectSameState(fromQbt.treeState, state, where + " qbt");
    }
}

// The archived form of lines, whatever their lengths: the class library's
// length prefixes, then the bytes.
std::string ArchivedLines(const std::vector<std::string>& lines)
{
    std::string bytes;
    const auto put = [&bytes](std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    for (const std::string& line : lines) {
        const std::size_t length = line.size();
        if (length < 0xFF) {
            put(length, 1);
        } else if (length < 0xFFFE) {
            put(0xFF, 1);
            put(length, 2);
        } else {
            put(0xFF, 1);
            put(0xFFFF, 2);
            put(length, 4);
        }
        bytes += line;
    }
    return bytes;
}

// The block the editor reads holds, byte for byte, the lines every other
// medium is given, then zeros to a size in whole steps of the block's
// growth: records of every kind, texts of every length prefix, and lines
// cut by the end of the writer's buffer.
TEST(RecordRoundTripTest, BlockHoldsExactlyTheLinesOfTheRecords)
{
    for (unsigned seed = 21; seed <= 26; ++seed) {
        CTreeGenerator generate(seed);
        TreePtr root(generate.Tree(200 + generate.Below(400)));
        const CTreeState state = generate.State(root.get());
        CQbFileData data({root.get()}, state);
        const std::string where = "seed " + std::to_string(seed);

        CMemoryLineStream lines;
        ASSERT_TRUE(data.Save(lines)) << where;
        const std::string expected = ArchivedLines(lines.lines);

        HGLOBAL block = nullptr;
        ASSERT_TRUE(SaveDataToGlobal(block, data)) << where;
        const SIZE_T size = GlobalSize(block);
        EXPECT_EQ(size, (expected.size() + 4095) / 4096 * 4096) << where;
        const std::string bytes(static_cast<const char*>(GlobalLock(block)), size);
        GlobalUnlock(block);
        GlobalFree(block);
        ASSERT_GE(bytes.size(), expected.size()) << where;
        EXPECT_TRUE(bytes.compare(0, expected.size(), expected) == 0) << where;
        EXPECT_EQ(bytes.find_first_not_of('\0', expected.size()), std::string::npos) << where;
    }
}

// A record's texts are read as views into the archive's buffer. Where the
// buffer's end cuts a record, the buffer moves on: a file read in place
// refills its read-ahead a megabyte in (overwriting what it held when the
// file goes on for another megabyte), a file opened for reading and writing
// refills the archive's own buffer every few kilobytes. The texts read
// before the cut must survive either. Short titles and URLs before long
// comments and check messages make nearly every cut fall after texts.
TEST(RecordRoundTripTest, RecordsCutByTheBuffersEndKeepTheirTexts)
{
    const std::string path = testenv::MakeTempFolder("cut-records") + "/cut.qbd";
    constexpr int kFavorites = 8000;
    auto title = [](int i) { return CString("題名" + std::to_string(i)); };
    auto url = [](int i) { return CString("http://example.jp/" + std::to_string(i)); };
    auto padded = [](const char* text, int i) {
        return CString(
            text + std::to_string(i) + std::string(static_cast<std::size_t>(i % 181), 'x'));
    };
    TreePtr root(new CQbFolder("root", "", "", 1, 1));
    for (int i = 0; i < kFavorites; ++i) {
        auto* favorite
            = AddChild(root.get(), new CQbURL(title(i), url(i), padded("覚え書き", i), 1, 1));
        favorite->SetCheckMessage(padded("OK ", i));
    }
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive archive(&file, CArchive::store);
        CQbArchiveStream stream(archive);
        WriteObjects(stream, root.get());
        stream.Close();
    }
    ASSERT_GT(CFile(path.c_str(), CFile::modeRead).GetLength(), 2u * 1024u * 1024u);

    for (const UINT mode : {UINT(CFile::modeRead), UINT(CFile::modeReadWrite)}) {
        CFile file(path.c_str(), mode);
        CArchive archive(&file, CArchive::load);
        CQbArchiveStream stream(archive);
        TreePtr loaded(ReadObject(stream));
        ASSERT_TRUE(loaded);
        const CQbObjectVector& children = *loaded->GetChildren();
        ASSERT_EQ(children.size(), static_cast<std::size_t>(kFavorites));
        int wrong = 0;
        for (int i = 0; i < kFavorites && wrong < 5; ++i) {
            const CQbObject* node = children[static_cast<std::size_t>(i)];
            if (node->GetTitle() != title(i) || node->GetURL() != url(i)
                || node->GetComment() != padded("覚え書き", i)
                || node->GetCheckMessage() != padded("OK ", i)) {
                ADD_FAILURE() << "mode " << mode << ": favorite " << i << " reads back as "
                              << node->GetTitle().Str() << " / " << node->GetURL().Str();
                ++wrong;
            }
        }
    }
}

TEST(RecordRoundTripTest, ResolvedAliasesWriteWhatUnresolvedOnesWrite)
{
    for (unsigned seed = 20; seed <= 25; ++seed) {
        CTreeGenerator generate(seed);
        TreePtr root(generate.Tree(80));
        CQbFileData data({root.get()}, CTreeState());
        CMemoryLineStream unresolved;
        data.Save(unresolved);

        // Linked, an alias shows its original's values; stored, its own.
        ResolveLinks(root.get());
        CMemoryLineStream resolved;
        data.Save(resolved);
        EXPECT_EQ(resolved.lines, unresolved.lines) << seed;

        // Pasted, the aliases find the copies of their originals.
        CQbFileData pasted({}, CTreeState());
        pasted.resolveLinksOnLoad = TRUE;
        CMemoryLineStream input(resolved.lines);
        ASSERT_TRUE(pasted.Load(input));
        LoadedRoots owner(pasted.roots);
        const CQbObjectVector from = GetObjectAndDescendants(root.get());
        const CQbObjectVector to = GetObjectAndDescendants(pasted.roots[0]);
        ASSERT_EQ(from.size(), to.size());
        for (std::size_t i = 0; i < from.size(); ++i) {
            auto* link = dynamic_cast<CQbLink*>(from[i]);
            if (!link)
                continue;
            auto* copy = static_cast<CQbLink*>(to[i]);
            ASSERT_EQ(copy->IsLinked(), link->IsLinked()) << seed << " node " << i;
            if (!link->IsLinked())
                continue;
            const std::size_t original = static_cast<std::size_t>(
                std::find(from.begin(), from.end(), link->GetOriginal()) - from.begin());
            ASSERT_LT(original, to.size());
            EXPECT_EQ(copy->GetOriginal(), to[original]) << seed << " node " << i;
        }
    }
}

TEST(RecordRoundTripTest, RenumberedSaveKeepsTheTreeStateOnTheSameFolders)
{
    for (unsigned seed = 30; seed <= 35; ++seed) {
        CTreeGenerator generate(seed);
        generate.longTexts = false;
        TreePtr root(generate.Tree(60));
        const CTreeState state = generate.State(root.get());
        const CQbObjectVector from = GetObjectAndDescendants(root.get());
        auto indexOf = [&from](const CQbObject* node) {
            return std::find(from.begin(), from.end(), node) - from.begin();
        };
        CQbFileData data({root.get()}, state);
        data.renumberOnSave = TRUE;
        CMemoryLineStream stream;
        ASSERT_TRUE(data.Save(stream));

        CQbFileData loaded({}, CTreeState());
        CMemoryLineStream input(stream.lines);
        ASSERT_TRUE(loaded.Load(input));
        LoadedRoots owner(loaded.roots);
        const CQbObjectVector to = GetObjectAndDescendants(loaded.roots[0]);
        ASSERT_EQ(to.size(), from.size());
        auto loadedIndexOf = [&to](const CQbObject* node) {
            return std::find(to.begin(), to.end(), node) - to.begin();
        };
        EXPECT_EQ(loadedIndexOf(loaded.treeState.selectedFolder), indexOf(state.selectedFolder))
            << seed;
        ASSERT_EQ(loaded.treeState.expandedFolders.size(), state.expandedFolders.size()) << seed;
        for (std::size_t i = 0; i < state.expandedFolders.size(); ++i) {
            EXPECT_EQ(loadedIndexOf(loaded.treeState.expandedFolders[i]),
                indexOf(state.expandedFolders[i]))
                << seed;
        }
        for (std::size_t i = 0; i < from.size(); ++i)
            EXPECT_EQ(to[i]->GetID(), from[i]->GetID()) << seed;
    }
}

HGLOBAL BlockWith(const std::string& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!bytes.empty())
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

bool IsLiveBlock(HGLOBAL block)
{
    SetLastError(ERROR_SUCCESS);
    GlobalSize(block);
    return GetLastError() != ERROR_INVALID_HANDLE;
}

// The block as the program takes it from the clipboard or a plug-in: the
// load either succeeds or raises the archive's error, and the block is
// freed either way (the sanitizers watch every byte read and every node).
void LoadDamaged(const std::string& bytes, const std::string& where)
{
    HGLOBAL block = BlockWith(bytes);
    CQbFileData data({}, CTreeState());
    try {
        if (LoadDataFromGlobal(block, data)) {
            for (CQbObject* node : data.roots)
                TreeDeleter()(node);
        }
    } catch (const CArchiveException&) {
        EXPECT_FALSE(data.HasObjects()) << where;
    }
    EXPECT_FALSE(IsLiveBlock(block)) << where;
}

TEST(RecordRoundTripTest, DamagedBlocksNeverReadOutsideThemselves)
{
    CTreeGenerator generate(7);
    // Short texts: every cut of the data is loaded.
    generate.longTexts = false;
    TreePtr root(generate.Tree(30));
    CQbFileData data({root.get()}, generate.State(root.get()));
    HGLOBAL block = nullptr;
    ASSERT_TRUE(SaveDataToGlobal(block, data));
    std::string bytes(static_cast<const char*>(GlobalLock(block)), GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
    // The data ends with its last "_"; the zeros after it are the block's slack.
    bytes.resize(bytes.rfind(std::string("\x01_", 2)) + 2);

    // Every cut inside the data ends in the end-of-file error.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        HGLOBAL cutBlock = BlockWith(bytes.substr(0, cut));
        CQbFileData cutData({}, CTreeState());
        try {
            LoadDataFromGlobal(cutBlock, cutData);
            ADD_FAILURE() << "loaded a block cut at " << cut;
        } catch (const CArchiveException& error) {
            EXPECT_EQ(error.m_cause, CArchiveException::endOfFile) << cut;
        }
        EXPECT_FALSE(IsLiveBlock(cutBlock)) << cut;
    }

    // Damaged bytes: lengths that promise too much or too little, kinds,
    // counts and nesting that make no sense.
    std::mt19937 random(99);
    for (int round = 0; round < 400; ++round) {
        std::string damaged = bytes;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i)
            damaged[random() % damaged.size()] = static_cast<char>(random());
        LoadDamaged(damaged, "round " + std::to_string(round));
    }
}

} // namespace
