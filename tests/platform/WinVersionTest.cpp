/*
 * Tests reading version information from ELF files through the Windows version calls: sizing and
 * loading a block, then querying string texts and the fixed numeric record. The helpers find the
 * platform library through dladdr, load its block, and return each queried value as raw bytes
 * including the terminating zero. Further tests build ELF files with a version section to show how
 * the texts fill the fixed numbers. They also show that files without usable version data report
 * size zero and the expected error.
 */
#include "platform/process/WinVersion.h"
#include "platform/errors/WinError.h"
#include "platform/text/CodePage.h"
#include "support/ElfFixture.h"
#include "support/TestEnvironment.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The path of the platform library, as the program finds its own modules.
std::string PlatformLibraryPath()
{
    // dladdr on an exported function gives the path of the shared object that holds it, which is
    // then converted the way the program converts file system paths.
    Dl_info info {};
    EXPECT_NE(dladdr(reinterpret_cast<void*>(&VerQueryValueA), &info), 0);
    return FromFileSystemPath(info.dli_fname).Str();
}

std::vector<char> Block(const std::string& path)
{
    // Starting at 99 shows that the call writes the handle, which must come back as 0.
    DWORD handle = 99;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    // A size of 0 leaves the block empty and skips the load, so callers see an empty vector.
    std::vector<char> block(size);
    if (size) {
        EXPECT_TRUE(GetFileVersionInfoA(path.c_str(), handle, size, block.data()));
    }
    return block;
}

std::string Query(const std::vector<char>& block, const char* path)
{
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), path, &value, &length))
        return "<none>";
    // The length includes the terminating zero, which is why the expected texts end with '\0'.
    return std::string(static_cast<const char*>(value), length);
}

// The fixed information of the root query.
VS_FIXEDFILEINFO Fixed(const std::vector<char>& block)
{
    VS_FIXEDFILEINFO info {};
    LPVOID value = nullptr;
    UINT length = 0;
    // Querying "\\" gives the fixed record, whose length must be exactly the struct size.
    EXPECT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
    EXPECT_EQ(length, sizeof info);
    if (value && length == sizeof info)
        std::memcpy(&info, value, sizeof info);
    return info;
}

// "2, 3, 0, 1288" from "2.3.0.1288".
std::string FileVersionText()
{
    // Replaces each '.' with ", ", the form the file version text takes.
    std::string text = QUIBEL_PROJECT_VERSION;
    std::string result;
    for (char ch : text)
        result += ch == '.' ? std::string(", ") : std::string(1, ch);
    return result;
}

TEST(WinVersionTest, LibraryCarriesTheTextsTheBuildWrote)
{
    std::vector<char> block = Block(PlatformLibraryPath());
    ASSERT_FALSE(block.empty());
    std::string translation = Query(block, "\\VarFileInfo\\Translation");
    // Translation holds two WORDs, a language and a code page; 0x0411 and 932 (0x3A4) in hex form
    // the 041103A4 key used below.
    ASSERT_EQ(translation.size(), 4u);
    WORD pair[2];
    std::memcpy(pair, translation.data(), sizeof pair);
    EXPECT_EQ(pair[0], 0x0411);
    EXPECT_EQ(pair[1], 932);
    EXPECT_EQ(Query(block, "\\StringFileInfo\\041103A4\\FileDescription"),
        std::string("Quibel プラットフォームライブラリ") + '\0');
    EXPECT_EQ(Query(block, "\\StringFileInfo\\041103A4\\FileVersion"), FileVersionText() + '\0');
    // Key names are matched without regard to case.
    EXPECT_EQ(Query(block, "\\stringfileinfo\\041103a4\\legalcopyright"),
        std::string("Copyright (C) Dorvane") + '\0');
    // A text the build did not write gives no value.
    EXPECT_EQ(Query(block, "\\StringFileInfo\\041103A4\\ProductName"), "<none>");

    // The root gives the fixed information: the numbers of the file version.
    VS_FIXEDFILEINFO info = Fixed(block);
    EXPECT_EQ(info.dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(info.dwStrucVersion, VS_FFI_STRUCVERSION);
    unsigned parts[4] = {0, 0, 0, 0};
    // At least one number must parse; parts that do not parse stay 0.
    ASSERT_GE(std::sscanf(QUIBEL_PROJECT_VERSION, "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2],
                  &parts[3]),
        1);
    // Each 32-bit half packs two 16-bit parts with the first in the high word: 2.3.0.1288 gives
    // 0x00020003 and 0x00000508.
    EXPECT_EQ(info.dwFileVersionMS, (parts[0] << 16) | parts[1]);
    EXPECT_EQ(info.dwFileVersionLS, (parts[2] << 16) | parts[3]);
    EXPECT_EQ(info.dwProductVersionMS, info.dwFileVersionMS);
    EXPECT_EQ(info.dwProductVersionLS, info.dwFileVersionLS);
    EXPECT_EQ(info.dwFileType, VFT_DLL);
}

TEST(WinVersionTest, ProgramCarriesItsOwnTexts)
{
    // /proc/self/exe is the test program itself, which carries its own description and is typed as
    // an application.
    std::vector<char> block = Block("/proc/self/exe");
    EXPECT_EQ(Query(block, "\\StringFileInfo\\041103A4\\FileDescription"),
        std::string("Quibel プラットフォームテスト") + '\0');
    EXPECT_EQ(Fixed(block).dwFileType, VFT_APP);
}

TEST(WinVersionTest, FilesWithoutVersionTextsGiveSizeZero)
{
    std::string folder = testenv::MakeTempFolder("version");
    std::string text = folder + "/notes.txt";
    testenv::WriteFileBytes(text, "not a program");
    std::string truncated = folder + "/truncated.so";
    std::string library = testenv::ReadFileBytes(PlatformLibraryPath());
    // Only the first 4096 bytes of the library are kept, so its version data is cut off.
    testenv::WriteFileBytes(truncated, library.substr(0, 4096));
    std::string badOffsets = folder + "/bad.so";
    std::string corrupted = library.substr(0, 256);
    std::memset(&corrupted[0x28], 0x7F, 8); // e_shoff far past the end
    testenv::WriteFileBytes(badOffsets, corrupted);

    struct Case
    {
        const char* name;
        std::string path;
        DWORD error;
    };
    const Case cases[] = {
        {"a library built without them", QUIBEL_TEST_MODULE, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"a text file", text, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"a cut library", truncated, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"section headers past the end", badOffsets, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"a missing file", folder + "/missing.so", ERROR_FILE_NOT_FOUND},
        {"a folder", folder, ERROR_FILE_NOT_FOUND},
        {"a malformed section", testenv::WriteElfWithVersion("malformed", "QUIBELVERSION1"),
            ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"no translation",
            testenv::WriteElfWithVersion(
                "untranslated", testenv::VersionSection({{"FileVersion", "1"}})),
            ERROR_RESOURCE_TYPE_NOT_FOUND},
    };
    // Every case reports size 0 and a zeroed handle, and the load fails even with a 256-byte
    // buffer.
    for (const Case& test : cases) {
        SetLastError(0);
        DWORD handle = 99;
        EXPECT_EQ(GetFileVersionInfoSizeA(test.path.c_str(), &handle), 0u) << test.name;
        // A missing file or a folder reports file not found; every other case reports that the
        // resource type is absent.
        EXPECT_EQ(GetLastError(), test.error) << test.name;
        EXPECT_EQ(handle, 0u) << test.name;
        char buffer[256];
        EXPECT_FALSE(GetFileVersionInfoA(test.path.c_str(), 0, sizeof buffer, buffer)) << test.name;
    }
}

TEST(WinVersionTest, ShortBufferIsRefused)
{
    std::string path = PlatformLibraryPath();
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    // A buffer one byte short of the reported size is refused.
    std::vector<char> buffer(size - 1);
    EXPECT_FALSE(GetFileVersionInfoA(path.c_str(), 0, size - 1, buffer.data()));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(WinVersionTest, WrittenFixtureReadsBack)
{
    std::string path = testenv::WriteElfWithVersion(
        "fixture", testenv::VersionSection({{"Translation", "040904B0"}, {"FileVersion", "1,2"}}));
    std::vector<char> block = Block(path);
    EXPECT_EQ(Query(block, "\\StringFileInfo\\040904B0\\FileVersion"), std::string("1,2") + '\0');
    // Only the translation written into the section forms a key, so the default key finds nothing.
    EXPECT_EQ(Query(block, "\\StringFileInfo\\041103A4\\FileVersion"), "<none>");
}

TEST(WinVersionTest, FixedInformationReadsTheVersionTexts)
{
    struct Case
    {
        std::vector<std::pair<std::string, std::string>> texts;
        DWORD fileMS, fileLS, productMS, productLS;
    };
    const Case cases[] = {
        {{{"FileVersion", "1,2"}}, 0x00010002, 0, 0x00010002, 0},
        {{{"FileVersion", "2, 3, 0, 1288"}, {"ProductVersion", "4.5"}}, 0x00020003, 1288,
            0x00040005, 0},
        // Texts that are not four 16-bit numbers give none.
        {{{"FileVersion", "1.2 beta"}}, 0, 0, 0, 0},
        {{{"FileVersion", "1.65536"}}, 0, 0, 0, 0},
        {{{"FileVersion", "1.2.3.4.5"}}, 0, 0, 0, 0},
        {{{"FileVersion", ""}}, 0, 0, 0, 0},
        {{}, 0, 0, 0, 0},
    };
    // Parts may be separated by commas, dots or spaces, and missing parts count as 0: "1,2" gives
    // 0x00010002 and 0. Without a ProductVersion text, the product numbers copy the file numbers.
    for (const Case& c : cases) {
        auto texts = c.texts;
        // A translation is put first in every case, since the no-translation case above shows that
        // a section without one gives no block.
        texts.insert(texts.begin(), {"Translation", "041103A4"});
        const std::string path
            = testenv::WriteElfWithVersion("fixed", testenv::VersionSection(texts));
        const VS_FIXEDFILEINFO info = Fixed(Block(path));
        // Failures are labelled by the first text's value, or "(none)" for the case with no texts.
        const std::string shown = c.texts.empty() ? "(none)" : c.texts[0].second;
        EXPECT_EQ(info.dwSignature, VS_FFI_SIGNATURE) << shown;
        EXPECT_EQ(info.dwFileVersionMS, c.fileMS) << shown;
        EXPECT_EQ(info.dwFileVersionLS, c.fileLS) << shown;
        EXPECT_EQ(info.dwProductVersionMS, c.productMS) << shown;
        EXPECT_EQ(info.dwProductVersionLS, c.productLS) << shown;
        EXPECT_EQ(info.dwFileType, VFT_DLL) << "no interpreter: " << shown;
    }
}

} // namespace
