/*
 * Checks how a CQbFileData tree crosses a global memory block, an archive file and a text file and
 * comes back equal. SaveDataToGlobal writes the archived lines into a block, and
 * LoadDataFromGlobal reads that block and frees it whether the load succeeds or throws. The
 * archive file holds the same length-prefixed lines with nothing else, and the text stream writes
 * one CRLF-ended line per saved line. The fixture's small tree, a folder holding one favorite with
 * a two-line comment, with the folder selected and the root expanded, is what each test saves and
 * compares against.
 */
#include "model/GlobalDataTransfer.h"
#include "model/QbArchiveStream.h"
#include "model/QbFileData.h"
#include "model/QbFolder.h"
#include "model/QbTextStream.h"
#include "model/QbURL.h"
#include "platform/errors/WinError.h"
#include "platform/memory/GlobalMemory.h"
#include "platform/streams/CArchive.h"
#include "platform/text/CodePage.h"

#include "../support/TestEnvironment.h"
#include "MemoryLineStream.h"
#include "NodeFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ios>
#include <string>

namespace {

// The archived form of lines shorter than 255 bytes.
std::string Archived(const Lines& lines)
{
    std::string bytes;
    for (const std::string& line : lines) {
        // One length byte goes before the line's bytes, so "_" becomes 0x01 followed by '_'.
        bytes.push_back(static_cast<char>(line.size()));
        bytes += line;
    }
    return bytes;
}

HGLOBAL BlockWith(const std::string& bytes)
{
    // GHND gives zeroed, movable memory; the caller owns the block, and the tests hand it to
    // LoadDataFromGlobal, which they expect to free it.
    HGLOBAL block = GlobalAlloc(GHND, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

bool IsLiveBlock(HGLOBAL block)
{
    // The last error is cleared first so that a stale ERROR_INVALID_HANDLE left by an earlier call
    // cannot make a live block look freed; only GlobalSize's own failure counts.
    SetLastError(ERROR_SUCCESS);
    GlobalSize(block);
    return GetLastError() != ERROR_INVALID_HANDLE;
}

struct LoadedRoots
{
    // Takes ownership of the raw roots a load hands out, one TreePtr each, so they are destroyed
    // when the test ends even if an assertion returns early.
    explicit LoadedRoots(const CQbObjectVector& nodes)
    {
        for (CQbObject* node : nodes)
            owned.emplace_back(node);
    }
    std::vector<TreePtr> owned;
};

class DataTransferTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The IDs 0 for the root, 1 for the folder and 2 for the favorite are set by hand because
        // the saved selection and expansion are written as folder IDs.
        root->SetID(0);
        CQbObject* folder = AddChild(root.get(), new CQbFolder("フォルダ", "", "", 1, 2));
        folder->SetID(1);
        // The comment holds a line break, which the text-file tests use to check how a '\n' inside
        // a saved line is stored.
        AddChild(folder, new CQbURL("a", "http://a/", "line 1\nline 2", 3, 4))->SetID(2);
        state.SetSelectedFolder(folder);
        state.SetExpandedFolders({root.get()});
    }

    Lines SavedLines()
    {
        CQbFileData data({root.get()}, state);
        CMemoryLineStream stream;
        data.Save(stream);
        return stream.lines;
    }

    TreePtr root {new CQbFolder("root", "", "", 1, 2)};
    CTreeState state;
};

TEST_F(DataTransferTest, BlockHoldsTheArchivedLinesAndZerosUpToItsSize)
{
    CQbFileData data({root.get()}, state);
    HGLOBAL block = nullptr;
    ASSERT_TRUE(SaveDataToGlobal(block, data));
    ASSERT_NE(block, nullptr);
    // Checks that the block comes back with no lock held: a further unlock finds nothing left to
    // release.
    EXPECT_FALSE(GlobalUnlock(block));
    const SIZE_T size = GlobalSize(block);
    // The test expects the size to be rounded up to whole 4096-byte units, which is why the tail
    // past the archived lines is checked for zeros.
    EXPECT_EQ(size % 4096, 0u);
    const std::string expected = Archived(SavedLines());
    ASSERT_GE(size, expected.size());
    const std::string bytes(static_cast<const char*>(GlobalLock(block)), size);
    GlobalUnlock(block);
    // 0x11 is 17, the length of "ROOTOBJECTCOUNT:1", so the block starts with the first header
    // line in archived form.
    EXPECT_EQ(bytes.substr(0, 18), "\x11ROOTOBJECTCOUNT:1");
    EXPECT_EQ(bytes.substr(0, expected.size()), expected);
    EXPECT_EQ(bytes.substr(expected.size()), std::string(size - expected.size(), '\0'));

    CQbFileData loaded({}, CTreeState());
    EXPECT_TRUE(LoadDataFromGlobal(block, loaded));
    // A successful load frees the block, so the caller must not free or reuse it afterwards.
    EXPECT_FALSE(IsLiveBlock(block));
    LoadedRoots owner(loaded.roots);
    ASSERT_EQ(loaded.roots.size(), 1u);
    EXPECT_TRUE(loaded.roots[0]->DeepEquals(root.get()));
    EXPECT_EQ(loaded.treeState.GetSelectedFolderID(), 1);
}

TEST_F(DataTransferTest, NothingToSaveGivesNoBlock)
{
    CQbFileData empty({}, state);
    HGLOBAL block = reinterpret_cast<HGLOBAL>(std::uintptr_t(1));
    EXPECT_FALSE(SaveDataToGlobal(block, empty));
    EXPECT_EQ(block, nullptr);
}

TEST_F(DataTransferTest, BlockEndingInsideARecordRaisesAndIsStillFreed)
{
    const std::string bytes = Archived(SavedLines());
    // Cut inside the last line, after a line inside the last record, and
    // inside the header.
    for (std::size_t cut : {bytes.size() - 1, bytes.size() - 2, std::size_t(25)}) {
        // The first header line takes 18 bytes, so a cut at 25 ends partway into the header; every
        // cut must raise endOfFile, free the block and leave the data without objects.
        HGLOBAL block = BlockWith(bytes.substr(0, cut));
        CQbFileData data({}, CTreeState());
        try {
            LoadDataFromGlobal(block, data);
            ADD_FAILURE() << "loaded a cut block";
        } catch (const CArchiveException& error) {
            EXPECT_EQ(error.m_cause, CArchiveException::endOfFile);
        }
        EXPECT_FALSE(IsLiveBlock(block)) << cut;
        EXPECT_FALSE(data.HasObjects());
    }
    // A line that promises nearly 2 GiB is refused before memory is taken.
    HGLOBAL huge = BlockWith(
        Archived({"ROOTOBJECTCOUNT:1", "_", "TYPE:1"}) + "\xFF\xFF\xFF\xF0\xFF\xFF\x7F" + "TITLE:");
    CQbFileData data({}, CTreeState());
    // The oversized length must raise instead of allocating, and the block is freed on this path
    // too.
    EXPECT_THROW(LoadDataFromGlobal(huge, data), CArchiveException);
    EXPECT_FALSE(IsLiveBlock(huge));
}

TEST_F(DataTransferTest, WideTextInABlockReadsInCodePage932)
{
    std::string title = "TITLE:ブックマーク";
    std::u16string wide = Cp932ToUtf16(title);
    std::string wideBytes = "\xFF\xFE\xFF";
    // The length byte counts UTF-16 units, not bytes, and each unit is written low byte first; the
    // loader is expected to turn the wide text back into the code page 932 title.
    wideBytes.push_back(static_cast<char>(wide.size()));
    for (char16_t unit : wide) {
        wideBytes.push_back(static_cast<char>(unit & 0xFF));
        wideBytes.push_back(static_cast<char>(unit >> 8));
    }
    const std::string bytes
        = Archived({"ROOTOBJECTCOUNT:1", "_", "TYPE:1"}) + wideBytes + Archived({"_"});
    CQbFileData data({}, CTreeState());
    EXPECT_TRUE(LoadDataFromGlobal(BlockWith(bytes), data));
    LoadedRoots owner(data.roots);
    EXPECT_EQ(data.roots[0]->GetTitle(), "ブックマーク");
}

TEST_F(DataTransferTest, ArchiveDataFileIsTheArchivedLinesAlone)
{
    const std::string path = testenv::MakeTempFolder("qbd") + "/data.qbd";
    {
        // The inner scope closes the stream, then the archive and the file, before the bytes are
        // read back.
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive archive(&file, CArchive::store);
        CQbArchiveStream stream(archive);
        CQbFileData data({root.get()}, state);
        EXPECT_TRUE(data.Save(stream));
        stream.Close();
    }
    // The file must equal the archived lines alone, with no header or trailer of its own.
    EXPECT_EQ(testenv::ReadFileBytes(path), Archived(SavedLines()));

    CFile file(path.c_str(), CFile::modeRead);
    CArchive archive(&file, CArchive::load);
    CQbArchiveStream stream(archive);
    CQbFileData data({}, CTreeState());
    EXPECT_TRUE(data.Load(stream));
    LoadedRoots owner(data.roots);
    EXPECT_TRUE(data.roots[0]->DeepEquals(root.get()));
    // The comment's line break survives the archive round trip.
    EXPECT_EQ(
        data.roots[0]->GetChildren()->at(0)->GetChildren()->at(0)->GetComment(), "line 1\nline 2");
}

TEST_F(DataTransferTest, TextDataFileKeepsEachLineOnOneWindowsTextLine)
{
    const std::string path = testenv::MakeTempFolder("qbt") + "/data.qbt";
    {
        CTextFileOutput output(path.c_str());
        output.exceptions(std::ios_base::failbit | std::ios_base::badbit);
        CQbTextStream stream(output);
        // The embedded '\n' and "\r\n" check how line breaks inside a saved line are kept apart
        // from the CRLF that ends each text line.
        stream.WriteLine("COMMENT:a\nb");
        stream.WriteLine("");
        stream.WriteLine("X:c\r\nd");
        stream.Close();
    }
    // Each '\n' inside a line is written as 0x0B, a '\r' before it is kept, and every line ends in
    // CRLF; the empty line becomes a bare CRLF.
    EXPECT_EQ(testenv::ReadFileBytes(path),
        "COMMENT:a\x0B"
        "b\r\n\r\nX:c\r\x0B"
        "d\r\n");

    // The length is passed so the bytes after the embedded zero are written too; a plain C string
    // would stop at that zero.
    testenv::WriteFileBytes(path,
        std::string("COMMENT:a\x0B"
                    "b\r\n\r\nX:c\r\x0B"
                    "d\r\nNUL:ab\0cd\nlone\rCR\nlast",
            46));
    CTextFileInput input(path.c_str());
    CQbTextStream stream(input);
    // On reading, 0x0B turns back into '\n', a zero byte ends the line's text so "ab\0cd" yields
    // "NUL:ab", a lone '\r' stays inside the line, a lone '\n' ends it, and the last line needs no
    // terminator.
    const Lines expected {"COMMENT:a\nb", "", "X:c\r\nd", "NUL:ab", "lone\rCR", "last"};
    for (const std::string& line : expected) {
        CString read;
        stream.ReadLine(read);
        EXPECT_EQ(read.Str(), line);
    }
    // The end of the file raises even without the stream being asked to.
    CString more;
    EXPECT_THROW(stream.ReadLine(more), std::ios_base::failure);
}

TEST_F(DataTransferTest, TextDataFileRoundTripsATree)
{
    const std::string path = testenv::MakeTempFolder("qbt-tree") + "/data.qbt";
    {
        CTextFileOutput output(path.c_str());
        output.exceptions(std::ios_base::failbit | std::ios_base::badbit);
        CQbTextStream stream(output);
        CQbFileData data({root.get()}, state);
        EXPECT_TRUE(data.Save(stream));
        stream.Close();
    }
    std::string expected;
    // Builds the expected file from the memory-stream lines: every '\n' becomes 0x0B and every
    // line gets CRLF.
    for (const std::string& line : SavedLines()) {
        std::string stored = line;
        for (char& c : stored) {
            if (c == '\n')
                c = '\x0B';
        }
        expected += stored + "\r\n";
    }
    EXPECT_EQ(testenv::ReadFileBytes(path), expected);

    CTextFileInput input(path.c_str());
    input.exceptions(std::ios_base::failbit | std::ios_base::badbit);
    CQbTextStream stream(input);
    CQbFileData data({}, CTreeState());
    EXPECT_TRUE(data.Load(stream));
    LoadedRoots owner(data.roots);
    EXPECT_TRUE(data.roots[0]->DeepEquals(root.get()));
    // Only the root, ID 0, was expanded in the fixture.
    EXPECT_EQ(data.treeState.GetExpandedFolderIDs(), (IntVector {0}));
    // Closing the stream also closes the underlying file.
    stream.Close();
    EXPECT_FALSE(input.is_open());
}

} // namespace
