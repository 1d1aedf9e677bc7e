/*
 * Checks the settings reader and writer in its two modes: with a path it edits an ini file under
 * the Options section, and with an empty path it uses the registry key set in SetUp. Tests read
 * values back both through the class and through the raw store, and several install a
 * write-failure hook for the ini or registry writer and restore it afterwards.
 */
#include "foundation/IniFile.h"
#include "foundation/GeneralError.h"
#include "platform/errors/WinError.h"
#include "platform/settings/AppProfile.h"
#include "platform/settings/PrivateProfile.h"
#include "platform/settings/RegistryStore.h"
#include "platform/settings/WinReg.h"
#include "support/MessageBoxScript.h"
#include "support/ScopedConfigHome.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// Registry path of the Options section under the key and profile name that SetUp sets.
const char kOptionsPath[] = "Software\\Dorvane\\Quibel Korvelle\\Options";

class IniFileTest : public ::testing::Test
{
protected:
    // Runs before each test so that CIniFile("") writes under the expected key and each test gets
    // its own ini file in its own temporary folder.
    void SetUp() override
    {
        AfxGetAppProfile().SetRegistryKey("Dorvane");
        AfxGetAppProfile().SetProfileName("Quibel Korvelle");
        m_iniPath = testenv::MakeTempFolder("ini") + "/Tranvek.ini";
    }

    // Reads the raw value under kOptionsPath without going through CIniFile, so tests see how a
    // value is actually stored.
    RegistryValue Stored(const char* name)
    {
        RegistryValue value;
        CRegistryStore::QueryValue(kOptionsPath, name, value);
        return value;
    }

    CScopedConfigHome m_home;
    std::string m_iniPath;
};

TEST_F(IniFileTest, TextsAreQuotedInAnIniFileAndPlainInTheRegistry)
{
    CIniFile ini(m_iniPath.c_str());
    ASSERT_TRUE(ini.WriteString("Name", " abc "));
    // The ini writer quotes text, so leading and trailing blanks survive a read.
    EXPECT_EQ(testenv::ReadFileBytes(m_iniPath), "[Options]\r\nName=\" abc \"\r\n");
    EXPECT_EQ(ini.GetString("Name", "x"), " abc ");
    EXPECT_EQ(ini.GetString("Missing", "dflt"), "dflt");

    CIniFile registry("");
    ASSERT_TRUE(registry.WriteString("Name", " abc "));
    EXPECT_EQ(Stored("Name").type, REG_SZ);
    EXPECT_EQ(Stored("Name").data, " abc ");
    EXPECT_EQ(registry.GetString("Name", "x"), " abc ");

    ASSERT_TRUE(ini.WriteInt("Count", -12));
    EXPECT_EQ(testenv::ReadFileBytes(m_iniPath), "[Options]\r\nName=\" abc \"\r\nCount=-12\r\n");
    EXPECT_EQ(ini.ReadInt("Count", 0), -12);
    ASSERT_TRUE(registry.SaveBool("Flag", 7));
    EXPECT_EQ(Stored("Flag").type, REG_DWORD);
    // A BOOL is stored as a DWORD and read back as 7, not turned into 1.
    EXPECT_EQ(registry.ReadBool("Flag", FALSE), 7);
    EXPECT_EQ(registry.ReadLong("Missing", -5), -5);
}

TEST_F(IniFileTest, AnIniTextIsCutTo259Bytes)
{
    std::string longText(300, 'a');
    ASSERT_TRUE(WritePrivateProfileStringA("Options", "Long", longText.c_str(), m_iniPath.c_str()));
    CIniFile ini(m_iniPath.c_str());
    // Reading through the ini file keeps at most 259 bytes of the 300.
    EXPECT_EQ(ini.GetString("Long", ""), CString(std::string(259, 'a')));
    // The registry keeps the whole text.
    CIniFile registry("");
    ASSERT_TRUE(registry.WriteString("Long", longText.c_str()));
    EXPECT_EQ(registry.GetString("Long", ""), CString(longText));
}

TEST_F(IniFileTest, ListsDropBlanksAroundTheTextAndEmptyFields)
{
    struct Case
    {
        const char* stored;
        IntVector ints;
        CStringVector texts;
    };
    // The whole text loses leading and trailing blanks and tabs, empty fields are dropped, blanks
    // inside a field stay, and a field that is no number reads as 0; a stored empty or all-comma
    // text gives an empty list, not the default.
    const Case cases[] = {
        {" 3,,7 ,x,", {3, 7, 0}, {"3", "7 ", "x"}},
        {" a , b ", {0, 0}, {"a ", " b"}},
        {"\t-1,+2\t", {-1, 2}, {"-1", "+2"}},
        {"", {}, {}},
        {",,,", {}, {}},
    };
    CIniFile registry("");
    for (const Case& c : cases) {
        AfxGetAppProfile().WriteProfileString("Options", "List", c.stored);
        EXPECT_EQ(registry.GetIntList("List", {9}), c.ints) << c.stored;
        EXPECT_EQ(registry.GetStringList("List", {"d"}), c.texts) << c.stored;
    }
    // Only an absent key gives the default list.
    EXPECT_EQ(registry.GetIntList("Absent", {9, 0, 1}), (IntVector {9, 0, 1}));
    EXPECT_EQ(registry.GetIntList("Absent", {}), IntVector());
    EXPECT_EQ(registry.GetStringList("Absent", {"a", " b"}), (CStringVector {"a", " b"}));

    ASSERT_TRUE(registry.WriteIntList("Ids", {9, -1, 0}));
    // Lists are written joined by commas with no blanks added.
    EXPECT_EQ(Stored("Ids").data, "9,-1,0");
    ASSERT_TRUE(registry.WriteStringList("Names", {"a", "b c"}));
    EXPECT_EQ(Stored("Names").data, "a,b c");

    CIniFile ini(m_iniPath.c_str());
    ASSERT_TRUE(ini.WriteIntList("Ids", {9, -1, 0}));
    EXPECT_EQ(ini.GetIntList("Ids", {}), (IntVector {9, -1, 0}));
}

TEST_F(IniFileTest, DoublesAreWrittenWithADecimalPointUnderAnyLocale)
{
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is needed";
    CIniFile ini(m_iniPath.c_str());
    BOOL written = ini.WriteDouble("Ratio", 1.5);
    double read = ini.GetDouble("Ratio", 0.0);
    double fallback = ini.GetDouble("Missing", 2.25);
    CIniFile registry("");
    registry.WriteDouble("Ratio", 1.5);
    double fromRegistry = registry.GetDouble("Ratio", 0.0);
    std::setlocale(LC_ALL, "C");

    EXPECT_TRUE(written);
    // Doubles go through the %f form with a point even under the German locale, and the ini writer
    // quotes them like any text.
    EXPECT_EQ(testenv::ReadFileBytes(m_iniPath), "[Options]\r\nRatio=\"1.500000\"\r\n");
    EXPECT_EQ(read, 1.5);
    EXPECT_EQ(fallback, 2.25);
    EXPECT_EQ(Stored("Ratio").data, "1.500000");
    EXPECT_EQ(fromRegistry, 1.5);
    AfxGetAppProfile().WriteProfileString("Options", "Ratio", "not a number");
    // Text that is no number reads as 0.0 rather than the default.
    EXPECT_EQ(registry.GetDouble("Ratio", 3.0), 0.0);
}

TEST_F(IniFileTest, RectanglesAreFourKeysAndAFailedEdgeStopsTheWrite)
{
    CIniFile registry("");
    ASSERT_TRUE(registry.WriteRect("MainWindow", CRect(1, 2, 3, 4)));
    EXPECT_EQ(registry.GetRect("MainWindow", CRect()), CRect(1, 2, 3, 4));
    EXPECT_EQ(registry.GetRect("Other", CRect(-1, -1, 5, 6)), CRect(-1, -1, 5, 6));

    CIniFile ini(m_iniPath.c_str());
    PrivateProfileWriteFailureHook previous = SetPrivateProfileWriteFailureHook(
        [](const CString&, const CString&, const CString& key) { return key == "MainWindowTop"; });
    // The edges are written in turn, so the failing Top key stops the write after Left and leaves
    // Left alone in the file.
    EXPECT_FALSE(ini.WriteRect("MainWindow", CRect(10, 20, 30, 40)));
    SetPrivateProfileWriteFailureHook(previous);
    EXPECT_EQ(testenv::ReadFileBytes(m_iniPath), "[Options]\r\nMainWindowLeft=10\r\n");
}

TEST_F(IniFileTest, AFailedWriteThrowsOnlyWhenAsked)
{
    RegistryWriteFailureHook previous = SetRegistryWriteFailureHook(
        [](const CString&, const CString& name) { return name == "MainWindowLeft"; });
    CIniFile registry("");
    // Without the flag a failed write just returns FALSE.
    EXPECT_FALSE(registry.WriteRect("MainWindow", CRect(1, 2, 3, 4)));
    registry.m_bThrowOnWriteFailure = TRUE;
    try {
        registry.WriteRect("MainWindow", CRect(1, 2, 3, 4));
        ADD_FAILURE() << "no error thrown";
    } catch (const CSystemError& error) {
        // The registry error names the section and key; the ini error in the next block also
        // starts with the file path.
        EXPECT_EQ(
            error.What(), "レジストリのセクション[Options]、キー[MainWindowLeft]の保存に失敗");
    }
    SetRegistryWriteFailureHook(previous);

    PrivateProfileWriteFailureHook previousIni = SetPrivateProfileWriteFailureHook(
        [](const CString&, const CString&, const CString&) { return true; });
    CIniFile ini(m_iniPath.c_str());
    ini.m_bThrowOnWriteFailure = TRUE;
    try {
        ini.SaveString("Name", "x");
        ADD_FAILURE() << "no error thrown";
    } catch (const CGeneralError& error) {
        EXPECT_EQ(error.What(),
            CString(m_iniPath.c_str()) + "のセクション[Options]、キー[Name]の保存に失敗");
    }
    SetPrivateProfileWriteFailureHook(previousIni);
    // A refused value is a failed write as well.
    ini.m_bThrowOnWriteFailure = FALSE;
    EXPECT_FALSE(ini.WriteString("Name", "two\r\nlines"));
}

TEST(GeneralErrorTest, ShowPutsTheMessageInABoxCaptionedError)
{
    CMessageBoxScript script(IDOK);
    CSystemError error("保存に失敗");
    // The system error is copied into its base type, and Show still returns the scripted IDOK.
    CGeneralError copy = error;
    EXPECT_EQ(copy.Show(), IDOK);
    ASSERT_EQ(script.Count(), 1u);
    // The box takes the message as its text and a fixed caption.
    EXPECT_EQ(script.Shown()[0].caption, "エラー");
    EXPECT_EQ(script.Shown()[0].text, "保存に失敗");
    EXPECT_EQ(script.Shown()[0].type, MB_OK);
}

} // namespace
