#include "foundation/VersionInfo.h"
#include "platform/process/WinVersion.h"
#include "platform/text/CodePage.h"
#include "support/ElfFixture.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VersionInfoTest, ProgramReadsBackTheTextsTheBuildWrote)
{
    // "2.3.0.1288" was written "2, 3, 0, 1288": the version keeps the blanks.
    std::string dotted = QUIBEL_PROJECT_VERSION;
    // Everything before the last dot becomes the expected version, each dot followed by a blank;
    // the part after it, with a leading blank, becomes the expected build.
    std::size_t last = dotted.rfind('.');
    std::string version;
    for (char ch : dotted.substr(0, last))
        version += ch == '.' ? std::string(". ") : std::string(1, ch);
    // /proc/self/exe names the running test program's own file.
    CVersionInfo info = ReadVersionInfo("/proc/self/exe");
    EXPECT_EQ(info.m_description, "Quibel 基盤テスト");
    EXPECT_EQ(info.m_version, version.c_str());
    EXPECT_EQ(info.m_build, (" " + dotted.substr(last + 1)).c_str());
    EXPECT_EQ(info.m_copyright, "Copyright (C) Dorvane");
    // Format joins the texts with " version ", " build " and a blank, and ends with a newline.
    EXPECT_EQ(info.Format(),
        "Quibel 基盤テスト version " + CString(version) + " build "
            + CString(" " + dotted.substr(last + 1)) + " Copyright (C) Dorvane\n");
}

TEST(VersionInfoTest, LibraryCarriesItsOwnDescription)
{
    Dl_info where {};
    // dladdr locates the shared library that defines VerQueryValueA, and its path is converted
    // before reading.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&VerQueryValueA), &where), 0);
    CVersionInfo info = ReadVersionInfo(FromFileSystemPath(where.dli_fname));
    EXPECT_EQ(info.m_description, "Quibel プラットフォームライブラリ");
}

TEST(VersionInfoTest, FileVersionSplitsAtItsLastPoint)
{
    struct Case
    {
        const char* fileVersion;
        const char* version;
        const char* build;
    };
    // A single field is all version; "1.2." splits at the trailing point into "1.2" and an empty
    // build; a non-ASCII field passes through unchanged; an empty FileVersion gives two empty
    // texts.
    const Case cases[] = {
        {"2, 3, 0, 1288", "2. 3. 0", " 1288"},
        {"1,2,3,45", "1.2.3", "45"},
        {"7", "7", ""},
        {"1.2.", "1.2", ""},
        {"ｶ,1", "ｶ", "1"},
        {"", "", ""},
    };
    for (const Case& test : cases) {
        // The Translation entry is included because, as the next test shows, no text is read
        // without it.
        std::string path = testenv::WriteElfWithVersion("split",
            testenv::VersionSection({{"Translation", "041103A4"}, {"FileDescription", "d"},
                {"FileVersion", test.fileVersion}, {"LegalCopyright", "c"}}));
        CVersionInfo info = ReadVersionInfo(path.c_str());
        EXPECT_EQ(info.m_version, test.version) << test.fileVersion;
        EXPECT_EQ(info.m_build, test.build) << test.fileVersion;
        EXPECT_EQ(info.m_description, "d") << test.fileVersion;
    }
}

TEST(VersionInfoTest, MissingTextsGiveEmptyTexts)
{
    auto expectEmpty = [](const CVersionInfo& info, const char* name) {
        EXPECT_EQ(info.m_description, "") << name;
        EXPECT_EQ(info.m_version, "") << name;
        EXPECT_EQ(info.m_build, "") << name;
        EXPECT_EQ(info.m_copyright, "") << name;
    };
    // A module with no version texts and a path that does not exist both give empty strings rather
    // than an error.
    expectEmpty(ReadVersionInfo(QUIBEL_TEST_MODULE), "a library without version texts");
    expectEmpty(ReadVersionInfo("/no/such/file"), "a missing file");
    expectEmpty(ReadVersionInfo(testenv::WriteElfWithVersion("untranslated",
                    testenv::VersionSection({{"FileVersion",
                        "1,2"}})).c_str()),
        "no translation table");
    CVersionInfo partial = ReadVersionInfo(testenv::WriteElfWithVersion("partial",
        testenv::VersionSection({{"Translation", "041103A4"},
            {"FileVersion", "1,2"}})).c_str());
    // With a translation present, the texts that exist are read and the missing ones stay empty.
    EXPECT_EQ(partial.m_version, "1");
    EXPECT_EQ(partial.m_build, "2");
    EXPECT_EQ(partial.m_description, "");
    EXPECT_EQ(partial.m_copyright, "");
}

} // namespace
