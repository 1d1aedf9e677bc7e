/*
 * Tests CArchive's byte format and buffering against memory files and disk files. Stored runs a
 * writer against a storing archive over a CSharedFile and closes it. It then detaches the memory
 * block and copies out exactly the file's length. Attach and ReadString go the other way, and
 * ReadCause reduces a failed read to its exception cause. Le builds little-endian fields for
 * expected bytes. The cases cover CString length prefixes and wide strings converted to code page
 * 932. They also cover length checks, when buffered bytes reach the file, returning unread bytes
 * on Close, direction errors, error messages, reading across file windows, and string views handed
 * out from the buffer.
 */
#include "platform/errors/CMemoryException.h"
#include "platform/files/CSharedFile.h"
#include "platform/streams/CArchive.h"

#include "../support/TestEnvironment.h"
#include "GlobalBlocks.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// The bytes a storing archive leaves in a memory file.
template <typename Write> std::string Stored(Write write)
{
    CSharedFile file;
    CArchive archive(&file, CArchive::store);
    write(archive);
    // Close must come before GetLength, because stored bytes may still sit in the archive's buffer
    // until then.
    archive.Close();
    const SIZE_T length = static_cast<SIZE_T>(file.GetLength());
    // Detach gives the block to the caller, so it is freed here. A null block gives an empty
    // result.
    HGLOBAL block = file.Detach();
    std::string bytes;
    if (block) {
        bytes.assign(static_cast<const char*>(GlobalLock(block)), length);
        GlobalUnlock(block);
        GlobalFree(block);
    }
    return bytes;
}

// A memory file holding the bytes, as a block handed over for reading.
void Attach(CSharedFile& file, const std::string& bytes)
{
    file.SetHandle(BlockOf(bytes), FALSE);
}

CString ReadString(const std::string& bytes)
{
    CSharedFile file;
    Attach(file, bytes);
    CArchive archive(&file, CArchive::load);
    CString text;
    archive >> text;
    return text;
}

int ReadCause(const std::string& bytes)
{
    try {
        ReadString(bytes);
    } catch (const CArchiveException& error) {
        // Returns the exception's cause. A read that succeeds gives -1, which no cause used here
        // matches.
        return error.m_cause;
    }
    return -1;
}

// Example: Le(70000, 4) splits 0x00011170 into the bytes 70 11 01 00, lowest first.
std::string Le(unsigned long long value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

TEST(ArchiveTest, StringLengthPrefixHasTheClassLibraryForm)
{
    struct Case
    {
        std::size_t length;
        std::string prefix;
    };
    // A count up to 254 fits in one byte. From 255 on, the marker FF is followed by a 2-byte
    // count. The 2-byte form tops out at 65533: FFFE marks a wide string, so 65534 and up move to
    // FF FF FF plus a 4-byte count.
    const Case cases[] = {
        {0, std::string(1, '\0')},
        {254, "\xFE"},
        {255, "\xFF" + Le(255, 2)},
        {65533, "\xFF" + Le(65533, 2)},
        // 0xFFFE would read as the mark of a wide string.
        {65534, "\xFF\xFF\xFF" + Le(65534, 4)},
        {70000, "\xFF\xFF\xFF" + Le(70000, 4)},
    };
    for (const Case& c : cases) {
        std::string text(c.length, 'x');
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char>('a' + i % 26);
        const std::string bytes = Stored([&](CArchive& ar) { ar << CString(text); });
        EXPECT_EQ(bytes, c.prefix + text) << c.length;
        EXPECT_EQ(ReadString(bytes).Str(), text) << c.length;
    }
}

TEST(ArchiveTest, LongerLengthFieldsReadEvenWhenShorterWouldDo)
{
    // The reader accepts each wider form even for small counts: 3 in the 2-byte form, 2 in the
    // 4-byte form, and 1 in the 8-byte form after seven FF bytes.
    EXPECT_EQ(ReadString("\xFF" + Le(3, 2) + "abc"), "abc");
    EXPECT_EQ(ReadString("\xFF\xFF\xFF" + Le(2, 4) + "ab"), "ab");
    EXPECT_EQ(ReadString("\xFF\xFF\xFF\xFF\xFF\xFF\xFF" + Le(1, 8) + "z"), "z");
}

TEST(ArchiveTest, WideStringReadsInCodePage932)
{
    const std::string wide = Le(u'ブ', 2) + Le(u'ッ', 2) + Le(u'ク', 2) + Le('A', 2);
    // After the FF FE FF mark comes a count of characters, 4 here. Each character is two
    // little-endian bytes, and the reader converts them to code page 932.
    EXPECT_EQ(ReadString("\xFF\xFE\xFF\x04" + wide), "ブックA");
    // A long wide string carries the usual length prefix after the mark.
    std::string longWide;
    for (int i = 0; i < 300; ++i)
        longWide += Le(u'あ', 2);
    std::string expected;
    for (int i = 0; i < 300; ++i)
        expected += "あ";
    // 300 characters do not fit in one byte, so the FF escape and a 2-byte count follow the mark.
    EXPECT_EQ(ReadString("\xFF\xFE\xFF\xFF" + Le(300, 2) + longWide), expected);
    // A character without a code page 932 form becomes its best fit, or '?'.
    EXPECT_EQ(ReadString("\xFF\xFE\xFF\x01" + Le(0x00E9, 2)), "e");
    EXPECT_EQ(ReadString("\xFF\xFE\xFF\x01" + Le(0x2603, 2)), "?");
}

TEST(ArchiveTest, LengthsAreCheckedBeforeAnythingIsRead)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        int cause;
    };
    // 0xFFFFFFFF in the 4-byte field would escape to the 8-byte form, so 0xFFFFFFFE is the largest
    // 4-byte count. A count larger than the data gives endOfFile. Only an 8-byte count above
    // 0x7FFFFFFF gives genericException, even with no data after it.
    const Case cases[] = {
        {"empty data", "", CArchiveException::endOfFile},
        {"half a prefix", "\xFF\x01", CArchiveException::endOfFile},
        {"short text",
            "\x05"
            "abc",
            CArchiveException::endOfFile},
        {"2 GiB promised, 3 bytes there", "\xFF\xFF\xFF" + Le(0x7FFFFFFF, 4) + "abc",
            CArchiveException::endOfFile},
        {"wide text promised twice its units", "\xFF\xFE\xFF\x02" + Le('a', 2),
            CArchiveException::endOfFile},
        // Every 4-byte length is a count like any other: more than the data
        // holds is the end of the data, however large.
        {"4-byte length of 2 GiB, 3 bytes there", "\xFF\xFF\xFF" + Le(0x80000000u, 4) + "abc",
            CArchiveException::endOfFile},
        {"largest 4-byte length", "\xFF\xFF\xFF" + Le(0xFFFFFFFEu, 4) + "abc",
            CArchiveException::endOfFile},
        {"wide 4-byte length beyond 32-bit signed",
            "\xFF\xFE\xFF\xFF\xFF\xFF" + Le(0xFFFFFFF0u, 4) + Le('a', 2),
            CArchiveException::endOfFile},
        // Only the 8-byte form can name a count no text may have.
        {"8-byte length just beyond 32-bit signed",
            "\xFF\xFF\xFF\xFF\xFF\xFF\xFF" + Le(0x80000000ull, 8),
            CArchiveException::genericException},
        {"8-byte length beyond 32 bits", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF" + Le(0x100000000ull, 8),
            CArchiveException::genericException},
        {"8-byte length in range, data short",
            "\xFF\xFF\xFF\xFF\xFF\xFF\xFF" + Le(0x7FFFFFFF, 8) + "abc",
            CArchiveException::endOfFile},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadCause(c.bytes), c.cause) << c.what;
}

TEST(ArchiveTest, NumbersAreLittleEndian)
{
    const std::string bytes = Stored([](CArchive& ar) {
        // 1 + 2 + 4 + 8 + 4 bytes give the 19 expected bytes. The LONG -2 is stored in two's
        // complement as FE FF FF FF.
        ar << static_cast<BYTE>(1) << static_cast<WORD>(0x0203) << static_cast<DWORD>(0x04050607)
           << static_cast<ULONGLONG>(0x08090A0B0C0D0E0Full) << static_cast<LONG>(-2);
    });
    EXPECT_EQ(bytes,
        std::string("\x01\x03\x02\x07\x06\x05\x04\x0F\x0E\x0D\x0C\x0B\x0A\x09\x08"
                    "\xFE\xFF\xFF\xFF",
            19));
    CSharedFile file;
    Attach(file, bytes);
    CArchive archive(&file, CArchive::load);
    BYTE b;
    WORD w;
    DWORD d;
    ULONGLONG q;
    LONG l;
    archive >> b >> w >> d >> q >> l;
    EXPECT_EQ(b, 1);
    EXPECT_EQ(w, 0x0203);
    EXPECT_EQ(d, 0x04050607u);
    EXPECT_EQ(q, 0x08090A0B0C0D0E0Full);
    EXPECT_EQ(l, -2);
    // All 19 bytes are consumed, so one more read throws.
    EXPECT_THROW(archive >> b, CArchiveException);
}

TEST(ArchiveTest, StoredBytesReachTheFileOnCloseOrWhenTheBufferIsFull)
{
    CSharedFile file;
    {
        // With a 16-byte buffer, the first 10 bytes stay buffered and the file is still empty. The
        // second 10 do not fit beside them, so the first 10 are written out and the new 10 are
        // buffered.
        CArchive archive(&file, CArchive::store, 16);
        archive.Write("0123456789", 10);
        EXPECT_EQ(file.GetLength(), 0u);
        archive.Write("abcdefghij", 10);
        EXPECT_EQ(file.GetLength(), 10u);
        // A write larger than the buffer goes straight to the file.
        archive.Write("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 26);
        // Before the 26 bytes go straight to the file, the 10 buffered bytes are flushed, keeping
        // the order: 10 + 10 + 26 = 46.
        EXPECT_EQ(file.GetLength(), 46u);
        archive.Write("!", 1);
        // Close flushes the "!" for 47 bytes and releases the file, so GetFile then returns null.
        archive.Close();
        EXPECT_EQ(archive.GetFile(), nullptr);
    }
    EXPECT_EQ(file.GetLength(), 47u);
    {
        // An archive that is not closed drops what it still buffers.
        CArchive archive(&file, CArchive::store);
        archive.Write("lost", 4);
    }
    EXPECT_EQ(file.GetLength(), 47u);

    file.SeekToBegin();
    CArchive reader(&file, CArchive::load, 16);
    char text[48] = {};
    EXPECT_EQ(reader.Read(text, 5), 5u);
    // Read returns what is left, 42 of the 100 asked for, and returns 0 at the end. The zeroed
    // array ends the string after the 47 bytes.
    EXPECT_EQ(reader.Read(text + 5, 100), 42u);
    EXPECT_EQ(std::string(text), "0123456789abcdefghijABCDEFGHIJKLMNOPQRSTUVWXYZ!");
    EXPECT_EQ(reader.Read(text, 1), 0u);
}

TEST(ArchiveTest, ClosingALoadGivesUnreadBytesBackToTheFile)
{
    CSharedFile file;
    // The load buffers all 7 bytes, but the string uses only the 1-byte prefix and "ab". Close
    // then sets the file position back to 3.
    Attach(file,
        std::string("\x02"
                    "ab"
                    "rest",
            7));
    CArchive archive(&file, CArchive::load);
    CString text;
    archive >> text;
    EXPECT_EQ(file.GetPosition(), 7u);
    archive.Close();
    EXPECT_EQ(file.GetPosition(), 3u);
}

// Reading from a storing archive throws writeOnly. Writing to a loading archive throws readOnly.
TEST(ArchiveTest, UseAgainstTheDirectionIsRefused)
{
    CSharedFile file;
    CArchive storing(&file, CArchive::store);
    BYTE b = 0;
    try {
        storing >> b;
        ADD_FAILURE() << "read from a storing archive";
    } catch (const CArchiveException& error) {
        EXPECT_EQ(error.m_cause, CArchiveException::writeOnly);
    }
    CSharedFile other;
    Attach(other, "x");
    CArchive loading(&other, CArchive::load);
    try {
        loading << b;
        ADD_FAILURE() << "write to a loading archive";
    } catch (const CArchiveException& error) {
        EXPECT_EQ(error.m_cause, CArchiveException::readOnly);
    }
}

TEST(ArchiveTest, ExceptionsTellWhatWentWrong)
{
    char text[256];
    CArchiveException endOfFile(CArchiveException::endOfFile, "a.qbd");
    EXPECT_TRUE(endOfFile.GetErrorMessage(text, sizeof text));
    EXPECT_STREQ(text, "a.qbd の終わりを越えて読み込もうとしました。");
    CArchiveException generic(CArchiveException::genericException);
    EXPECT_TRUE(generic.GetErrorMessage(text, sizeof text));
    EXPECT_STREQ(text, "データ の形式が正しくありません。");
    CMemoryException memory;
    UINT help = 7;
    // Cut to the buffer without splitting a double-byte character.
    EXPECT_TRUE(memory.GetErrorMessage(text, 6, &help));
    EXPECT_STREQ(text, "メモ");
    EXPECT_EQ(help, 0u);
    // A zero-sized buffer gets no message and returns false.
    EXPECT_FALSE(memory.GetErrorMessage(text, 0));
}

TEST(ArchiveTest, LoadingReadsInPlaceAcrossTheFilesWindows)
{
    // The lengths i * 37 % 301 run from 0 to 300, so both the 1-byte and the FF-escaped prefixes
    // are written. A 64-byte store buffer flushes often.
    const std::string path = testenv::MakeTempFolder("archive-windows") + "/lines.qbd";
    std::vector<std::string> texts;
    for (int i = 0; i < 600; ++i)
        texts.push_back(
            std::string(static_cast<std::size_t>(i * 37 % 301), static_cast<char>('a' + i % 26)));
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive archive(&file, CArchive::store, 64);
        for (const std::string& text : texts)
            archive << CString(text);
        archive << static_cast<DWORD>(0x01020304);
        archive.Write("tail", 4);
        archive.Close();
    }
    // A small buffer makes most texts straddle a window.
    CFile file(path.c_str(), CFile::modeRead);
    CArchive archive(&file, CArchive::load, 16);
    CString text;
    for (const std::string& expected : texts) {
        archive >> text;
        ASSERT_EQ(text.Str(), expected);
    }
    DWORD number = 0;
    archive >> number;
    EXPECT_EQ(number, 0x01020304u);
    char tail[2];
    // Only two of the four tail bytes are taken. Close hands the other two back, so the file
    // itself then reads "il".
    EXPECT_EQ(archive.Read(tail, 2), 2u);
    const ULONGLONG length = file.GetLength();
    archive.Close();
    // What the archive did not use goes back to the file.
    EXPECT_EQ(file.GetPosition(), length - 2);
    EXPECT_EQ(file.Read(tail, 2), 2u);
    EXPECT_EQ(std::string(tail, 2), "il");
}

// Strings that lie whole in the buffer come as views, one after another,
// until the caller stops or the next one does not lie there whole; a normal
// read then takes that one, and no string is skipped or read twice.
TEST(ArchiveTest, BufferedStringsComeAsViewsUntilTheCallerStopsOrOneIsNotWhole)
{
    CSharedFile memory;
    Attach(memory, Stored([](CArchive& archive) {
        for (const char* text : {"a", "bb", "", "stop", "after"})
            archive << CString(text);
        archive << CString(std::string(300, 'l')) << CString("x");
        // A string the end of the data cuts short.
        archive.Write("\x02"
                      "a",
            2);
    }));
    CArchive fromMemory(&memory, CArchive::load);
    std::vector<std::string> seen;
    auto untilStop = [&seen](std::string_view text) {
        seen.emplace_back(text);
        // Returning false at "stop" ends the run. The return value of ReadBufferedStrings is then
        // true.
        return text != "stop";
    };
    // Nothing is buffered before the first read.
    EXPECT_FALSE(fromMemory.ReadBufferedStrings(untilStop));
    EXPECT_TRUE(seen.empty());
    CString text;
    fromMemory >> text;
    EXPECT_EQ(text, "a");
    EXPECT_TRUE(fromMemory.ReadBufferedStrings(untilStop));
    EXPECT_EQ(seen, (std::vector<std::string> {"bb", "", "stop"}));
    // A string of 255 bytes or more never comes as a view.
    EXPECT_FALSE(fromMemory.ReadBufferedStrings(untilStop));
    EXPECT_EQ(seen.back(), "after");
    fromMemory >> text;
    EXPECT_EQ(text.Str(), std::string(300, 'l'));
    // "x" comes as a view. The cut string after it does not lie whole in the buffer, so the run
    // ends with false, and the read that follows throws endOfFile.
    EXPECT_FALSE(fromMemory.ReadBufferedStrings(untilStop));
    EXPECT_EQ(seen.back(), "x");
    try {
        fromMemory >> text;
        ADD_FAILURE() << "a cut string read";
    } catch (const CArchiveException& error) {
        EXPECT_EQ(error.m_cause, CArchiveException::endOfFile);
    }

    // From a file, read a window at a time, some strings straddle a
    // window's end.
    const std::string path = testenv::MakeTempFolder("archive-views") + "/lines.qbd";
    std::vector<std::string> texts;
    for (int i = 0; i < 20000; ++i)
        texts.push_back(std::string(static_cast<std::size_t>(i * 7 % 40), 'a' + i % 26));
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive archive(&file, CArchive::store);
        for (const std::string& each : texts)
            archive << CString(each);
        archive.Close();
    }
    CFile file(path.c_str(), CFile::modeRead);
    CArchive fromFile(&file, CArchive::load);
    std::vector<std::string> read;
    // Views and normal reads alternate until all 20000 strings arrive. A normal read takes each
    // string that straddles a window's end. The callback returns false once the count is reached,
    // so nothing past the last string is taken.
    while (read.size() < texts.size()) {
        fromFile.ReadBufferedStrings([&](std::string_view each) {
            read.emplace_back(each);
            return read.size() < texts.size();
        });
        if (read.size() < texts.size()) {
            fromFile >> text;
            read.push_back(text.Str());
        }
    }
    EXPECT_EQ(read, texts);
    EXPECT_THROW(fromFile >> text, CArchiveException);
}

TEST(ArchiveTest, TextLongerThanTheFilesWindowStillReads)
{
    const std::string path = testenv::MakeTempFolder("archive-long") + "/long.qbd";
    // The first and last characters differ from the rest, so a truncated or shifted read fails the
    // comparison. The length needs the 4-byte prefix form.
    std::string text(1500000, 'x');
    text[0] = 'a';
    text.back() = 'z';
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive archive(&file, CArchive::store);
        archive << CString(text) << CString("after");
        archive.Close();
    }
    // The archive's buffer is larger than what the file reads ahead.
    CFile file(path.c_str(), CFile::modeRead);
    CArchive archive(&file, CArchive::load, 2 * 1024 * 1024);
    CString read;
    archive >> read;
    EXPECT_TRUE(read.Str() == text);
    archive >> read;
    EXPECT_EQ(read, "after");
    // Both strings are consumed, so the next read throws.
    EXPECT_THROW(archive >> read, CArchiveException);
}

} // namespace
