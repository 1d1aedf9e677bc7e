/*
 * Tests the program's settings record: loading from an empty store, saving and loading back, and
 * the names and order of stored values. It also tests range repairs on load, column widths,
 * toolbar positions, recent-file slots, a failed write, a damaged store file, and the rule that a
 * record never loaded saves nothing. The fixture sets the profile's key names and holds a scoped
 * configuration home, so the store file lives under it. Store, StoredText and StoredNumber write
 * and read the Options section directly, with "<absent>" and -999 marking a value never written.
 * ExpectSameSettings compares each persisted field.
 */
#include "foundation/QuibelConfig.h"
#include "foundation/ToolBarCatalogue.h"
#include "platform/errors/WinError.h"
#include "platform/settings/AppProfile.h"
#include "platform/settings/RegistryStore.h"
#include "platform/text/CodePage.h"
#include "support/MessageBoxScript.h"
#include "support/ScopedConfigHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// The Options key path, used to list the stored values in the order the store holds them.
const char kOptionsPath[] = "Software\\Dorvane\\Quibel Korvelle\\Options";

void ExpectSameSettings(const CQuibelConfig& a, const CQuibelConfig& b)
{
// The macro names the field in any mismatch. A persisted field missing from this list escapes the
// round-trip check.
#define EXPECT_SAME(field) EXPECT_EQ(a.field, b.field) << #field
    EXPECT_SAME(DefaultFile);
    EXPECT_SAME(RecentFiles);
    EXPECT_SAME(MainWindow);
    EXPECT_SAME(MainWindowState);
    EXPECT_SAME(SearchWindow);
    EXPECT_SAME(ResultWindow);
    EXPECT_SAME(TreeViewWidth);
    EXPECT_SAME(ListViewWidth);
    EXPECT_SAME(ListViewHeight);
    EXPECT_SAME(HtmlFrameHeight);
    EXPECT_SAME(AutoSaveTime);
    EXPECT_SAME(CommandLimit);
    EXPECT_SAME(ShowTitleTip);
    EXPECT_SAME(EditLabel);
    EXPECT_SAME(ShowTaskTray);
    EXPECT_SAME(UseProxy);
    EXPECT_SAME(ProxyAddress);
    EXPECT_SAME(PorxyPort);
    EXPECT_SAME(CheckThreadCount);
    EXPECT_SAME(SaveThreadCount);
    EXPECT_SAME(Timeout);
    EXPECT_SAME(CheckMethod);
    EXPECT_SAME(SortColumn);
    EXPECT_SAME(InitialFileType);
    EXPECT_SAME(ColumnIDs);
    EXPECT_SAME(MainList);
    EXPECT_SAME(SearchList);
    EXPECT_SAME(ResultList);
    EXPECT_SAME(AllowMultipleInstance);
    EXPECT_SAME(UserAgent);
    EXPECT_SAME(MinScoreColor);
    EXPECT_SAME(MaxScoreColor);
    EXPECT_SAME(SeparatorColor);
    EXPECT_SAME(ShowHtmlView);
    EXPECT_SAME(ToolBarIndexes);
    EXPECT_SAME(SaveTreeState);
    EXPECT_SAME(ConvertDrop);
    EXPECT_SAME(SearchTargetColumnIDs);
    EXPECT_SAME(SearchStates);
    EXPECT_SAME(SearchOptions);
    EXPECT_SAME(RenumberID);
    EXPECT_SAME(SaveDirPath);
    EXPECT_SAME(SaveKey);
    EXPECT_SAME(SaveSelKey);
    EXPECT_SAME(SaveURLKey);
    EXPECT_SAME(PasswordKey);
    EXPECT_SAME(TransferTimeLimit);
    EXPECT_SAME(SaveJobLimit);
    EXPECT_SAME(SaveSizeLimit);
#undef EXPECT_SAME
}

class QuibelConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These names decide where the profile keys go. The two globals are reset, so load results
        // do not depend on earlier tests.
        AfxGetAppProfile().SetRegistryKey("Dorvane");
        AfxGetAppProfile().SetProfileName("Quibel Korvelle");
        SettingsFileName = "";
        DefaultUserAgent = "Quibel/2.3.0.1288";
    }

    // An ASSERT inside a void helper returns only from the helper, so the test goes on after a
    // failed write.
    static void Store(const char* key, const char* text)
    {
        ASSERT_TRUE(AfxGetAppProfile().WriteProfileString("Options", key, text));
    }
    static void Store(const char* key, int number)
    {
        ASSERT_TRUE(AfxGetAppProfile().WriteProfileInt("Options", key, number));
    }
    static CString StoredText(const char* key)
    {
        // The fallbacks "<absent>" and -999 are values no test stores, so seeing one means the key
        // was never written.
        return AfxGetAppProfile().GetProfileString("Options", key, "<absent>");
    }
    static int StoredNumber(const char* key)
    {
        return static_cast<int>(AfxGetAppProfile().GetProfileInt("Options", key, -999));
    }

    // A fixture member is built before SetUp and destroyed after TearDown, so the scoped home
    // covers the whole test.
    CScopedConfigHome m_home;
};

TEST_F(QuibelConfigTest, AnEmptyProfileLoadsTheConstructorValuesWithTwoRepairs)
{
    // The constructor alone sets these values; nothing is loaded yet.
    CQuibelConfig fresh;
    EXPECT_EQ(fresh.MainWindow, CRect(40, 100, 580, 480));
    EXPECT_EQ(fresh.SearchWindow, CRect(-1, -1, 465, 269));
    EXPECT_EQ(fresh.ResultWindow, CRect(-1, -1, 300, 230));
    EXPECT_EQ(fresh.AutoSaveTime, 180000);
    EXPECT_EQ(fresh.ShowTaskTray, 2);
    EXPECT_EQ(fresh.CheckMethod, 15);
    EXPECT_EQ(fresh.ColumnIDs, (IntVector {9, 0, 1, 2, 5}));
    EXPECT_EQ(fresh.UserAgent, "Quibel/2.3.0.1288");
    EXPECT_EQ(fresh.MaxScoreColor, 0xC08000u);
    EXPECT_EQ(fresh.ToolBarIndexes, GetDefaultToolBarIndexes());
    EXPECT_EQ(fresh.ToolBarIndexes.size(), 23u);
    EXPECT_EQ(fresh.SearchTargetColumnIDs, (IntVector {0, 1, 10, 2}));
    EXPECT_EQ(fresh.SearchStates, (IntVector {0, 1, 2, 3, 5, 4}));
    EXPECT_EQ(fresh.SearchOptions, (IntVector {0, 1, 2}));
    // The default save folder is built from HOME, so the expectation reads the same variable.
    EXPECT_EQ(fresh.SaveDirPath,
        FromFileSystemPath(std::string(std::getenv("HOME")) + "/Documents/Quibel/save/"));
    EXPECT_EQ(fresh.SaveKey, 0x00330006);
    EXPECT_EQ(fresh.SaveSelKey, 0x00320006);
    EXPECT_EQ(fresh.SaveURLKey, 0x00310006);
    EXPECT_EQ(fresh.PasswordKey, "ZupoMarkelWindyVortex");
    EXPECT_TRUE(fresh.MainList.empty());

    // On an empty store, Load differs from the constructor in two of the compared fields.
    // SaveThreadCount becomes 1, and MainList gains a width for each default column: 30 for column
    // 9 and 100 for the others.
    CQuibelConfig loaded;
    loaded.Load();
    CQuibelConfig expected = fresh;
    expected.SaveThreadCount = 1;
    expected.MainList = {{9, 30}, {0, 100}, {1, 100}, {2, 100}, {5, 100}};
    ExpectSameSettings(loaded, expected);
    // Loading writes nothing.
    EXPECT_FALSE(std::filesystem::exists(CRegistryStore::GetFilePath()));
}

TEST_F(QuibelConfigTest, SavedSettingsLoadBackUnchanged)
{
    // Load first, because a record that never loaded saves nothing.
    CQuibelConfig saved;
    saved.Load();
    saved.DefaultFile = "/home/u/ブックマーク.qbd";
    saved.RecentFiles = {"/a.qbd", "/b.qbt", "/c", "/d", "/e"};
    saved.MainWindow = CRect(-5, 6, 700, 800);
    saved.MainWindowState = 1;
    saved.SearchWindow = CRect(1, 2, 3, 4);
    saved.ResultWindow = CRect(5, 6, 7, 8);
    saved.TreeViewWidth = 210;
    saved.ListViewWidth = 300;
    saved.ListViewHeight = 400;
    saved.HtmlFrameHeight = 250;
    // These values stay inside what Load accepts, such as Timeout 1000, CommandLimit 99,
    // CheckThreadCount 10 and SaveThreadCount 3, so none is repaired.
    saved.AutoSaveTime = 0;
    saved.CommandLimit = 99;
    saved.ShowTitleTip = 0;
    saved.EditLabel = 1;
    saved.ShowTaskTray = 14;
    saved.UseProxy = 1;
    saved.ProxyAddress = "proxy.example";
    saved.PorxyPort = 8080;
    saved.CheckThreadCount = 10;
    saved.SaveThreadCount = 3;
    saved.Timeout = 1000;
    saved.CheckMethod = 0x1D;
    saved.SortColumn = 0;
    saved.InitialFileType = 0;
    // Column 0 must be in the list, or Load replaces the list with the defaults.
    saved.ColumnIDs = {0, 14, 3};
    saved.MainList = {{0, 250}, {14, 40}};
    saved.SearchList = {{15, 80}, {2, 90}};
    saved.ResultList = {{5, 120}};
    saved.AllowMultipleInstance = 0;
    saved.UserAgent = "";
    saved.MinScoreColor = 0x00FF00;
    saved.MaxScoreColor = 0xFFFFFFFF;
    saved.SeparatorColor = 0;
    saved.ShowHtmlView = 2;
    // Toolbar entries are stored as catalogue positions and mapped back on load.
    saved.ToolBarIndexes = {32898, -1, -1, 57600};
    saved.SaveTreeState = 0;
    saved.ConvertDrop = 1;
    saved.SearchTargetColumnIDs = {2};
    saved.SearchStates = {4};
    // An empty list must load back empty, unlike an empty toolbar, which falls back to the
    // defaults.
    saved.SearchOptions = {};
    saved.RenumberID = 1;
    saved.SaveDirPath = "/srv/保存/";
    saved.SaveKey = 0x00410003;
    saved.SaveSelKey = 0;
    saved.SaveURLKey = -1;
    saved.PasswordKey = "another key";
    saved.TransferTimeLimit = 45000;
    saved.SaveJobLimit = 20;
    saved.SaveSizeLimit = 3;
    // Declared before Save, so any error box the save shows is counted; none is expected.
    CMessageBoxScript noBox;
    saved.Save();
    EXPECT_EQ(noBox.Count(), 0u);

    CQuibelConfig loaded;
    loaded.Load();
    ExpectSameSettings(loaded, saved);
}

// Profiles written by earlier versions are read by these names, odd spellings
// included, so a name must never change; a first save also shows the order.
TEST_F(QuibelConfigTest, SavingAFreshProfileWritesTheStoredNamesInOrder)
{
    // A save after loading an empty store writes every stored name, so the list below is complete.
    CQuibelConfig config;
    config.Load();
    config.Save();
    std::vector<RegistryValue> values;
    ASSERT_EQ(CRegistryStore::EnumValues(kOptionsPath, values), ERROR_SUCCESS);
    std::vector<std::string> names;
    // Width keys come out by column number, 0, 1, 2, 5, 9, not in the ColumnIDs order 9, 0, 1, 2,
    // 5, and all five File slots are written.
    for (const RegistryValue& value : values)
        names.push_back(value.name.Str());
    const std::vector<std::string> expected = {"DefaultFile", "File0", "File1", "File2", "File3",
        "File4", "MainWindowLeft", "MainWindowTop", "MainWindowRight", "MainWindowBottom",
        "MainWindowState", "SearchWindowLeft", "SearchWindowTop", "SearchWindowRight",
        "SearchWindowBottom", "ResultWindowLeft", "ResultWindowTop", "ResultWindowRight",
        "ResultWindowBottom", "ListViewWidth", "ListViewHeight", "HtmlFrameHeight", "TreeViewWidth",
        "AutoSaveTime", "InitialFileType", "ShowTitleTip", "EditLabel", "ShowTaskTray",
        "SortColumn", "UseProxy", "ProxyAddress", "PorxyPort", "CheckThreadCount",
        "SaveThreadCount", "Timeout", "CheckMethod", "UserAgent", "AllowMultipleInstance",
        "MinScoreColor", "MaxScoreColor", "SeparatorColor", "ShowHtmlView", "ColumnIDs",
        "MainListWidth0", "MainListWidth1", "MainListWidth2", "MainListWidth5", "MainListWidth9",
        "ToolBarIndexes", "SaveTreeState", "ConvertDrop", "CommandLimit", "SearchTargetColumnIDs",
        "SearchStates", "SearchOptions", "RenumberID", "SaveDirPath", "SaveKey", "SaveSelKey",
        "SaveURLKey", "PasswordKey", "TransferTimeLimit", "SaveJobLimit", "SaveSizeLimit"};
    EXPECT_EQ(names, expected);
}

TEST_F(QuibelConfigTest, ValidationRepairsOnlyItsOwnValues)
{
    struct Case
    {
        const char* key;
        int stored;
        std::function<int(const CQuibelConfig&)> field;
        int expected;
    };
    auto checkThreads = [](const CQuibelConfig& c) { return c.CheckThreadCount; };
    auto saveThreads = [](const CQuibelConfig& c) { return c.SaveThreadCount; };
    auto timeout = [](const CQuibelConfig& c) { return c.Timeout; };
    auto limit = [](const CQuibelConfig& c) { return c.CommandLimit; };
    auto autoSave = [](const CQuibelConfig& c) { return c.AutoSaveTime; };
    auto transfer = [](const CQuibelConfig& c) { return c.TransferTimeLimit; };
    auto jobs = [](const CQuibelConfig& c) { return c.SaveJobLimit; };
    auto size = [](const CQuibelConfig& c) { return c.SaveSizeLimit; };
    // Each case stores one raw value, loads a new record and reads the field back. Out-of-range
    // values take a default, and values at the accepted edges stay. For example, CheckThreadCount
    // keeps 1 and 10 but turns 0 and 11 into 5, and Timeout keeps 360000 but turns 999 and 360001
    // into 30000. AutoSaveTime is not repaired even at -5.
    const Case cases[] = {
        {"CheckThreadCount", 0, checkThreads, 5},
        {"CheckThreadCount", 11, checkThreads, 5},
        {"CheckThreadCount", 10, checkThreads, 10},
        {"CheckThreadCount", 1, checkThreads, 1},
        {"SaveThreadCount", 4, saveThreads, 1},
        {"SaveThreadCount", 3, saveThreads, 3},
        {"SaveThreadCount", -1, saveThreads, 1},
        {"Timeout", 999, timeout, 30000},
        {"Timeout", 360000, timeout, 360000},
        {"Timeout", 360001, timeout, 30000},
        {"CommandLimit", 100, limit, 10},
        {"CommandLimit", 0, limit, 10},
        {"CommandLimit", 99, limit, 99},
        {"AutoSaveTime", -5, autoSave, -5},
        {"TransferTimeLimit", 9999, transfer, 600000},
        {"TransferTimeLimit", 10000, transfer, 10000},
        {"TransferTimeLimit", 86400001, transfer, 600000},
        {"SaveJobLimit", 0, jobs, 10000},
        {"SaveJobLimit", 1, jobs, 1},
        {"SaveJobLimit", 1000001, jobs, 10000},
        {"SaveSizeLimit", 0, size, 1024},
        {"SaveSizeLimit", 1048576, size, 1048576},
        {"SaveSizeLimit", -1, size, 1024},
    };
    // Stored values stay between rows, so each row loads with earlier keys still set and checks
    // only its own field.
    for (const Case& c : cases) {
        Store(c.key, c.stored);
        CQuibelConfig config;
        config.Load();
        EXPECT_EQ(c.field(config), c.expected) << c.key << " " << c.stored;
    }

    // An empty password key falls back to kDefaultPasswordKey.
    Store("PasswordKey", "");
    CQuibelConfig config;
    config.Load();
    EXPECT_EQ(config.PasswordKey, kDefaultPasswordKey);
}

TEST_F(QuibelConfigTest, ColumnsWithoutTheTitleAreReplacedAfterTheirWidthsAreRead)
{
    Store("ColumnIDs", "9,1,2");
    Store("MainListWidth9", 33);
    Store("MainListWidth1", 44);
    Store("MainListWidth0", 55);
    CQuibelConfig config;
    // Widths are read for the stored columns 9, 1 and 2 before the list is replaced, so MainList
    // holds 9 and 1. Width 0 was stored but its column was not in the list, and column 2 has no
    // stored width.
    config.Load();
    EXPECT_EQ(config.ColumnIDs, (IntVector {9, 0, 1, 2, 5}));
    EXPECT_EQ(config.MainList, (CQuibelConfig::WidthMap {{9, 33}, {1, 44}}));

    // A stored -1 is no width.
    Store("ColumnIDs", "0,9");
    Store("MainListWidth0", -1);
    Store("MainListWidth9", 20);
    Store("SearchListWidth15", 70);
    Store("SearchListWidth9", 71); // not a column of the search list
    // Loading again starts MainList afresh, so the width for column 1 from the first load is gone.
    config.Load();
    EXPECT_EQ(config.MainList, (CQuibelConfig::WidthMap {{9, 20}}));
    // A column with no width reads as -1.
    EXPECT_EQ(config.GetMainListWidth(0), -1);
    EXPECT_EQ(config.GetSearchListWidth(15), 70);
    EXPECT_EQ(config.GetSearchListWidth(9), -1);
    // Setting the same column twice keeps the last width.
    config.SetResultListWidth(5, 12);
    config.SetResultListWidth(5, 13);
    EXPECT_EQ(config.GetResultListWidth(5), 13);
}

TEST_F(QuibelConfigTest, TheToolbarIsStoredAsCataloguePositions)
{
    // Stored positions 0 and 19 map to toolbar entries, -1 stays, and 25 is dropped; the save
    // writes back only the positions that survived.
    Store("ToolBarIndexes", "0,-1,19,25");
    CQuibelConfig config;
    config.Load();
    EXPECT_EQ(config.ToolBarIndexes, (IntVector {57600, -1, 32898}));
    config.Save();
    EXPECT_EQ(StoredText("ToolBarIndexes"), "0,-1,19");

    // A stored list with nothing usable falls back to the default toolbar.
    for (const char* stored : {"", " , "}) {
        Store("ToolBarIndexes", stored);
        CQuibelConfig kept;
        kept.Load();
        EXPECT_EQ(kept.ToolBarIndexes, GetDefaultToolBarIndexes()) << '"' << stored << '"';
    }
}

TEST_F(QuibelConfigTest, RecentFilesCloseGapsAndEverySlotIsWritten)
{
    // File1 is empty and File3 is never written, so Load skips both and closes the gaps.
    Store("File0", "/a.qbd");
    Store("File1", "");
    Store("File2", "/b.qbd");
    Store("File4", "/stale.qbd");
    CQuibelConfig config;
    config.Load();
    EXPECT_EQ(config.RecentFiles, (CStringVector {"/a.qbd", "/b.qbd", "/stale.qbd"}));
    config.RecentFiles.pop_back();
    // Save writes all five slots and empties those past the end of the list, so the stale File4 is
    // overwritten.
    config.Save();
    EXPECT_EQ(StoredText("File0"), "/a.qbd");
    EXPECT_EQ(StoredText("File1"), "/b.qbd");
    EXPECT_EQ(StoredText("File2"), "");
    EXPECT_EQ(StoredText("File3"), "");
    EXPECT_EQ(StoredText("File4"), "");
}

TEST_F(QuibelConfigTest, AFailedWriteIsShownOnceAndEndsTheSave)
{
    // As the stored-name order shows, EditLabel is written before ShowTaskTray and SortColumn
    // after it. The hook fails only the ShowTaskTray write.
    Store("EditLabel", 0);
    Store("SortColumn", 0);
    CQuibelConfig config;
    config.Load();
    config.EditLabel = 1;
    config.SortColumn = 1;
    RegistryWriteFailureHook previous = SetRegistryWriteFailureHook(
        [](const CString&, const CString& name) { return name == "ShowTaskTray"; });
    CMessageBoxScript script;
    config.Save();
    SetRegistryWriteFailureHook(previous);

    // One error box names the section and key, and the save stops. Keys after the failing one keep
    // their old values, or stay unwritten like SaveURLKey.
    ASSERT_EQ(script.Count(), 1u);
    EXPECT_EQ(script.Shown()[0].caption, "エラー");
    EXPECT_EQ(
        script.Shown()[0].text, "レジストリのセクション[Options]、キー[ShowTaskTray]の保存に失敗");
    EXPECT_EQ(StoredNumber("EditLabel"), 1); // before the failing key: written
    EXPECT_EQ(StoredNumber("ShowTaskTray"), -999);
    EXPECT_EQ(StoredNumber("SortColumn"), 0); // after it: untouched
    EXPECT_EQ(StoredNumber("SaveURLKey"), -999);
}

TEST_F(QuibelConfigTest, AKeyNameHoldingAZeroByteNeverStopsStartUp)
{
    // The user's registry file with a key name holding a zero byte, written
    // as an escape and raw: the start-up read and the exit save go on, and
    // the keys that can be read keep their values.
    std::filesystem::create_directories(CRegistryStore::GetFolderPath());
    // Three sections: the real Options key holding CheckThreadCount, a name holding %00 as an
    // escape, and a name holding a raw zero byte that carries a Timeout.
    const std::string damaged = std::string("[Software\\Dorvane\\Quibel Korvelle\\Options]\n"
                                            "\"CheckThreadCount\"=dword:00000007\n"
                                            "[Software\\Dorvane\\Quibel Korvelle\\Opt%00ions]\n"
                                            "\"CheckThreadCount\"=dword:00000003\n"
                                            "[Software\\Dorvane\\Quibel Korvelle\\Options\\A")
        + '\0' + "B]\n\"Timeout\"=dword:00000fa0\n";
    testenv::WriteFileBytes(CRegistryStore::GetFilePath(), damaged);
    CQuibelConfig config;
    config.Load();
    EXPECT_EQ(config.CheckThreadCount, 7);
    // The only stored Timeout lies under a damaged name, so Timeout keeps 30000.
    EXPECT_EQ(config.Timeout, 30000);
    CMessageBoxScript script;
    int notices = 0;
    // The hook counts notices instead of showing them. The save must raise exactly one notice and
    // no message box.
    RegistryNoticeHook previous = SetRegistryNoticeHook([&](const CString&) { ++notices; });
    config.Save();
    SetRegistryNoticeHook(previous);
    EXPECT_EQ(script.Count(), 0u);
    EXPECT_EQ(StoredNumber("CheckThreadCount"), 7);
    // The lines the save dropped are kept beside the registry.
    EXPECT_EQ(notices, 1);
    // The copy beside the store equals the damaged file exactly as it was before the save.
    EXPECT_EQ(testenv::ReadFileBytes(CRegistryStore::GetFilePath() + ".unreadable"), damaged);
}

TEST_F(QuibelConfigTest, ARecordThatWasNeverLoadedSavesNothing)
{
    // Saving a record that never loaded leaves the store as it was: the stored 7 stays and no
    // other key appears.
    Store("CheckThreadCount", 7);
    CQuibelConfig config;
    config.Save();
    EXPECT_EQ(StoredNumber("CheckThreadCount"), 7);
    EXPECT_EQ(StoredNumber("MainWindowLeft"), -999);

    // Taking back the option dialog's changes does not count as loading.
    CQuibelConfig::Instance().Load();
    CQuibelConfig snapshot;
    // The instance was loaded before the copy, and copying from a never-loaded record does not
    // undo that, so its save writes 8.
    snapshot.CopyToInstance();
    CQuibelConfig::Instance().CheckThreadCount = 8;
    CQuibelConfig::Instance().Save();
    EXPECT_EQ(StoredNumber("CheckThreadCount"), 8);
}

TEST(QuibelConfigInstanceTest, OneRecordServesTheWholeProgram)
{
    // Instance returns the same object on each call.
    EXPECT_EQ(&CQuibelConfig::Instance(), &CQuibelConfig::Instance());
}

} // namespace
