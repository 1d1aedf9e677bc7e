/*
 * Checks that text file input turns each CR LF pair into a single line feed and leaves lone CRs
 * alone. It also checks that text output writes a CR before each line feed and reaches the target
 * path only when closed. ReadLines passes a CTextFileInput to std::getline, so every read case
 * compares the lines seen after that translation. The output tests use the atomic-file failure
 * hook to show that a failed or abandoned write leaves the old file untouched and adds no file to
 * the folder.
 */
#include "platform/streams/TextFileStream.h"
#include "platform/files/AtomicFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Reads the file as text and splits it with std::getline, so a translated CR LF ends a line while
// a lone CR stays inside one; an empty file gives no lines.
std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    CTextFileInput in(path.c_str());
    EXPECT_TRUE(in.is_open());
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

TEST(TextFileStreamTest, ReadingTurnsWindowsLineEndsIntoLineFeeds)
{
    struct Case
    {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // Only a CR directly followed by LF is dropped: "a\rb\r\n" keeps its inner CR, a trailing lone
    // CR stays, and the \x1A byte passes through as ordinary data instead of ending the input.
    const Case cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\r\n", {"a"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r\n", {"a\rb"}},
        {"a\r", {"a\r"}},
        {"\r\r\n", {"\r"}},
        {"a\x1A"
         "b\r\nc",
            {"a\x1A"
             "b",
                "c"}},
        {"", {}},
        {"\r\n\r\n", {"", ""}},
    };
    std::string folder = testenv::MakeTempFolder("textread");
    int n = 0;
    for (const Case& c : cases) {
        std::string path = folder + "/case" + std::to_string(n++);
        testenv::WriteFileBytes(path, c.bytes);
        EXPECT_EQ(ReadLines(path), c.lines) << testing::PrintToString(c.bytes);
    }
}

TEST(TextFileStreamTest, LineEndsSplitAcrossReadsStayWhole)
{
    // CR LF pairs and lone CRs at every position around the reader's blocks.
    std::string folder = testenv::MakeTempFolder("textblocks");
    // Each size k puts the first CR k bytes in, on both sides of 8192 and 16384, so a CR LF pair
    // or a lone CR can fall on either side of a block edge; the pair must still become one line
    // end.
    for (std::size_t k : {8189u, 8190u, 8191u, 8192u, 8193u, 16381u, 16382u, 16383u, 16384u}) {
        std::string path = folder + "/big" + std::to_string(k);
        std::string head(k, 'x');
        testenv::WriteFileBytes(path, head + "\r\ny\r\n" + head + "\rq");
        std::vector<std::string> lines = ReadLines(path);
        ASSERT_EQ(lines.size(), 3u) << k;
        EXPECT_EQ(lines[0], head) << k;
        EXPECT_EQ(lines[1], "y") << k;
        EXPECT_EQ(lines[2], head + "\rq") << k;
    }
}

TEST(TextFileStreamTest, WritingPutsCrBeforeEveryLineFeed)
{
    std::string folder = testenv::MakeTempFolder("textwrite");
    std::string path = folder + "/out.qbt";
    CTextFileOutput out(path.c_str());
    ASSERT_TRUE(out.is_open());
    // Only the LF gains a CR, and a CR already in the text gets no special treatment: "b\r\n" is
    // written as "b\r\r\n".
    out << "a\nb\r\n" << std::string(5000, 'c') << '\n';
    EXPECT_FALSE(std::filesystem::exists(path)); // nothing reaches the target before close
    out.close();
    EXPECT_FALSE(out.fail());
    EXPECT_EQ(testenv::ReadFileBytes(path), "a\r\nb\r\r\n" + std::string(5000, 'c') + "\r\n");
}

TEST(TextFileStreamTest, FailedReplacementKeepsTheOldFileAndRaises)
{
    std::string folder = testenv::MakeTempFolder("textfail");
    std::string path = folder + "/data.qbt";
    testenv::WriteFileBytes(path, "old\r\n");
    // The hook reports a failure for this path only, and the previous hook is kept so it can be
    // restored after the block.
    AtomicWriteFailureHook previous
        = SetAtomicWriteFailureHook([&](const CString& p) { return p == path.c_str(); });
    {
        CTextFileOutput out(path.c_str());
        // With exceptions enabled, close reports the failed replacement by throwing
        // std::ios::failure, and error() still holds ENOSPC afterwards.
        out.exceptions(std::ios::failbit | std::ios::badbit);
        out << "new\n";
        EXPECT_THROW(out.close(), std::ios::failure);
        EXPECT_EQ(out.error(), ENOSPC);
    }
    SetAtomicWriteFailureHook(previous);
    EXPECT_EQ(testenv::ReadFileBytes(path), "old\r\n");

    {
        // Destroyed without close: the written text is dropped, the old contents stay, and the
        // folder still holds exactly one entry, so nothing is left behind.
        CTextFileOutput abandoned(path.c_str());
        abandoned << "half written\n";
    }
    EXPECT_EQ(testenv::ReadFileBytes(path), "old\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST(TextFileStreamTest, OpeningFailuresSetTheFailedState)
{
    std::string folder = testenv::MakeTempFolder("textopen");
    CTextFileInput missing((folder + "/missing").c_str());
    EXPECT_FALSE(missing.is_open());
    EXPECT_TRUE(missing.fail());
    CTextFileInput directory(folder.c_str());
    EXPECT_FALSE(directory.is_open());
    EXPECT_TRUE(directory.fail());
    CTextFileOutput nowhere((folder + "/missing/out").c_str());
    EXPECT_FALSE(nowhere.is_open());
    EXPECT_TRUE(nowhere.fail());

    // Default-constructed and then opened, so the exception mask set beforehand applies to the
    // open call itself.
    CTextFileInput raising;
    raising.exceptions(std::ios::failbit);
    EXPECT_THROW(raising.open((folder + "/missing").c_str()), std::ios::failure);
}

} // namespace

// Every byte is a line feed, so the output must be 20000 bytes of CR LF pairs followed by "end",
// however the writer splits the text into flushes.
TEST(TextFileStreamTest, TextOfOnlyLineFeedsDoublesAcrossBufferFlushes)
{
    std::string folder = testenv::MakeTempFolder("textfeeds");
    std::string path = folder + "/feeds.qbt";
    CTextFileOutput out(path.c_str());
    out << std::string(10000, '\n') << "end";
    out.close();
    std::string expected;
    for (int i = 0; i < 10000; ++i)
        expected += "\r\n";
    EXPECT_EQ(testenv::ReadFileBytes(path), expected + "end");
}
