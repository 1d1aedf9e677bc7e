/*
 * The program's settings are kept as one record. The constructor sets every default, Load reads
 * each key of the settings file over them, Validate then repairs values out of range, and Save
 * writes every key back. Instance is the live record made on first use; a working copy can be
 * taken with CopyFromInstance, changed, and returned with CopyToInstance. Column widths are kept
 * per list in maps from column id to width, and a getter gives -1 where none is stored.
 */
#include "foundation/QuibelConfig.h"

#include "foundation/AppPaths.h"
#include "foundation/ConfigDefaults.h"
#include "foundation/DefaultSearchStates.h"
#include "foundation/GeneralError.h"
#include "foundation/IniFile.h"
#include "foundation/PathUtils.h"
#include "foundation/ToolBarCatalogue.h"

#include <algorithm>

// The settings file that Load and Save open; it must be set before either is called.
CString SettingsFileName;
// Copied into UserAgent whenever a record is constructed, so it must be set before the first call
// of Instance.
CString DefaultUserAgent;
// The PasswordKey default, which Validate also puts back when the stored key is empty.
const char kDefaultPasswordKey[] = "ZupoMarkelWindyVortex";

namespace {

// Recent files are stored under the keys of slots 0 to 4.
constexpr int kRecentFileSlots = 5;

// -1 for a column with no width in the map.
int LookUpWidth(const CQuibelConfig::WidthMap& widths, int columnId)
{
    auto it = widths.find(columnId);
    return it == widths.end() ? -1 : it->second;
}

CQuibelConfig::WidthMap ReadWidths(CIniFile& ini, const char* listName, const IntVector& columnIds)
{
    CQuibelConfig::WidthMap widths;
    for (int id : columnIds) {
        // A stored width of -1 reads like a missing key, so the column stays out of the map.
        int width = ini.ReadInt(FormatListWidthKey(listName, id), -1);
        if (width != -1)
            widths[id] = width;
    }
    return widths;
}

void WriteWidths(CIniFile& ini, const char* listName, const CQuibelConfig::WidthMap& widths)
{
    for (const auto& [id, width] : widths)
        ini.SaveInt(FormatListWidthKey(listName, id), width);
}

// Ten minutes: a slow steady page of many megabytes still arrives whole.
constexpr int kDefaultTransferTimeLimit = 600000;
// Far more than the pages and resources of any site one means to keep, and
// a gibibyte on disk.
constexpr int kDefaultSaveJobLimit = 10000;
constexpr int kDefaultSaveSizeLimit = 1024;

// The range is inclusive, and a value outside it is replaced by the repaired value, not moved to
// the nearer bound: with {1, 10} and 5, both 0 and 11 become 5.
void Clamp(int& value, std::pair<int, int> range, int repaired)
{
    if (value < range.first || value > range.second)
        value = repaired;
}

} // namespace

// Every member gets its default here. Load passes each current value as the default of its key, so
// a key missing from the file keeps these values, and m_bLoaded starting FALSE keeps Save from
// writing.
CQuibelConfig::CQuibelConfig()
    : MainWindow(40, 100, 580, 480)
    , MainWindowState(0)
    , SearchWindow(-1, -1, 465, 269)
    , ResultWindow(-1, -1, 300, 230)
    , TreeViewWidth(-1)
    , ListViewWidth(-1)
    , ListViewHeight(-1)
    , HtmlFrameHeight(-1)
    , AutoSaveTime(180000)
    , CommandLimit(10)
    , ShowTitleTip(1)
    , EditLabel(0)
    , ShowTaskTray(2)
    , UseProxy(0)
    , PorxyPort(0)
    , CheckThreadCount(5)
    , SaveThreadCount(5)
    , Timeout(30000)
    , CheckMethod(15)
    , SortColumn(1)
    , InitialFileType(1)
    , ColumnIDs(GetDefaultColumnIDs())
    , AllowMultipleInstance(1)
    , UserAgent(DefaultUserAgent)
    , MinScoreColor(0xFFFFFF)
    , MaxScoreColor(0xC08000)
    , SeparatorColor(0x808080)
    , ShowHtmlView(0)
    , ToolBarIndexes(GetDefaultToolBarIndexes())
    , SaveTreeState(1)
    , ConvertDrop(0)
    , SearchTargetColumnIDs(GetDefaultSearchTargetColumnIDs())
    , SearchStates(GetDefaultSearchStates())
    , SearchOptions(GetDefaultSearchOptions())
    , RenumberID(0)
    , SaveDirPath(GetDefaultSaveFolder())
    , SaveKey(0x00330006)
    , SaveSelKey(0x00320006)
    , SaveURLKey(0x00310006)
    , PasswordKey(kDefaultPasswordKey)
    , TransferTimeLimit(kDefaultTransferTimeLimit)
    , SaveJobLimit(kDefaultSaveJobLimit)
    , SaveSizeLimit(kDefaultSaveSizeLimit)
    , m_bLoaded(FALSE)
{
}

CQuibelConfig::~CQuibelConfig() = default;

CQuibelConfig& CQuibelConfig::Instance()
{
    // A function-local static: built on the first call and shared by every caller after it.
    static CQuibelConfig instance;
    return instance;
}

void CQuibelConfig::Load()
{
    // Each read passes the member's current value as the default, so a missing key keeps what the
    // record held.
    CIniFile ini(SettingsFileName);

    DefaultFile = ini.ReadString("DefaultFile", DefaultFile);
    // The list is rebuilt from the slots in order and empty slots are skipped: paths in slots 0
    // and 2 give a list of two entries.
    RecentFiles.clear();
    for (int slot = 0; slot < kRecentFileSlots; ++slot) {
        CString path = ini.ReadString(FormatRecentFileKey(slot), CString());
        if (!path.IsEmpty())
            RecentFiles.push_back(path);
    }

    MainWindow = ini.GetRect("MainWindow", MainWindow);
    MainWindowState = ini.ReadInt("MainWindowState", MainWindowState);
    SearchWindow = ini.GetRect("SearchWindow", SearchWindow);
    ResultWindow = ini.GetRect("ResultWindow", ResultWindow);
    ListViewWidth = ini.ReadInt("ListViewWidth", ListViewWidth);
    ListViewHeight = ini.ReadInt("ListViewHeight", ListViewHeight);
    HtmlFrameHeight = ini.ReadInt("HtmlFrameHeight", HtmlFrameHeight);
    TreeViewWidth = ini.ReadInt("TreeViewWidth", TreeViewWidth);
    AutoSaveTime = ini.ReadInt("AutoSaveTime", AutoSaveTime);
    InitialFileType = ini.ReadInt("InitialFileType", InitialFileType);
    ShowTitleTip = ini.ReadBool("ShowTitleTip", ShowTitleTip);
    EditLabel = ini.ReadBool("EditLabel", EditLabel);
    ShowTaskTray = ini.ReadInt("ShowTaskTray", ShowTaskTray);
    SortColumn = ini.ReadBool("SortColumn", SortColumn);
    UseProxy = ini.ReadBool("UseProxy", UseProxy);
    ProxyAddress = ini.ReadString("ProxyAddress", ProxyAddress);
    PorxyPort = ini.ReadInt("PorxyPort", PorxyPort);
    CheckThreadCount = ini.ReadInt("CheckThreadCount", CheckThreadCount);
    SaveThreadCount = ini.ReadInt("SaveThreadCount", SaveThreadCount);
    Timeout = ini.ReadInt("Timeout", Timeout);
    CheckMethod = ini.ReadInt("CheckMethod", CheckMethod);
    UserAgent = ini.ReadString("UserAgent", UserAgent);
    AllowMultipleInstance = ini.ReadBool("AllowMultipleInstance", AllowMultipleInstance);
    // Colours go through int, the type the settings file reads and writes.
    MinScoreColor
        = static_cast<COLORREF>(ini.ReadInt("MinScoreColor", static_cast<int>(MinScoreColor)));
    MaxScoreColor
        = static_cast<COLORREF>(ini.ReadInt("MaxScoreColor", static_cast<int>(MaxScoreColor)));
    SeparatorColor
        = static_cast<COLORREF>(ini.ReadInt("SeparatorColor", static_cast<int>(SeparatorColor)));
    ShowHtmlView = ini.ReadInt("ShowHtmlView", ShowHtmlView);
    ColumnIDs = ini.GetIntList("ColumnIDs", ColumnIDs);

    // The widths of the main list are read for the columns just read, before
    // validation may replace them.
    MainList = ReadWidths(ini, "MainList", ColumnIDs);
    // The search and result lists use fixed column sets, unlike the main list.
    SearchList = ReadWidths(ini, "SearchList", GetSearchListColumnIDs());
    ResultList = ReadWidths(ini, "ResultList", GetResultListColumnIDs());

    SaveTreeState = ini.ReadBool("SaveTreeState", SaveTreeState);
    ConvertDrop = ini.ReadInt("ConvertDrop", ConvertDrop);
    CommandLimit = ini.ReadInt("CommandLimit", CommandLimit);

    // Stored as catalogue positions; an empty list keeps the default layout.
    IntVector positions = ini.GetIntList("ToolBarIndexes", IntVector());
    // The stored positions are mapped back to commands through the toolbar catalogue; Save does
    // the reverse.
    if (!positions.empty())
        ToolBarIndexes = ToolBarIndicesToCommands(positions, GetToolBarCommandList());

    SearchTargetColumnIDs = ini.GetIntList("SearchTargetColumnIDs", SearchTargetColumnIDs);
    SearchStates = ini.GetIntList("SearchStates", SearchStates);
    SearchOptions = ini.GetIntList("SearchOptions", SearchOptions);
    RenumberID = ini.ReadBool("RenumberID", RenumberID);
    SaveDirPath = ini.ReadString("SaveDirPath", SaveDirPath);
    SaveKey = ini.ReadInt("SaveKey", SaveKey);
    SaveSelKey = ini.ReadInt("SaveSelKey", SaveSelKey);
    SaveURLKey = ini.ReadInt("SaveURLKey", SaveURLKey);
    PasswordKey = ini.ReadString("PasswordKey", PasswordKey);
    TransferTimeLimit = ini.ReadInt("TransferTimeLimit", TransferTimeLimit);
    SaveJobLimit = ini.ReadInt("SaveJobLimit", SaveJobLimit);
    SaveSizeLimit = ini.ReadInt("SaveSizeLimit", SaveSizeLimit);

    // From here on Save may write, because the file has been read, whatever Validate repairs next.
    m_bLoaded = TRUE;
    Validate();
}

void CQuibelConfig::Save()
{
    // Before Load the record holds only defaults, and writing them would replace the user's file.
    if (!m_bLoaded)
        return;
    CIniFile ini(SettingsFileName);
    // A failed write throws CSystemError. It is caught below and shown once, and the keys after
    // the failing one are not written.
    ini.m_bThrowOnWriteFailure = TRUE;
    try {
        ini.SaveString("DefaultFile", DefaultFile);
        for (int slot = 0; slot < kRecentFileSlots; ++slot) {
            // Every slot is written, so entries of an earlier, longer list go.
            auto index = static_cast<std::size_t>(slot);
            ini.SaveString(FormatRecentFileKey(slot),
                index < RecentFiles.size() ? RecentFiles[index] : CString());
        }

        ini.WriteRect("MainWindow", MainWindow);
        ini.SaveInt("MainWindowState", MainWindowState);
        ini.WriteRect("SearchWindow", SearchWindow);
        ini.WriteRect("ResultWindow", ResultWindow);
        ini.SaveInt("ListViewWidth", ListViewWidth);
        ini.SaveInt("ListViewHeight", ListViewHeight);
        ini.SaveInt("HtmlFrameHeight", HtmlFrameHeight);
        ini.SaveInt("TreeViewWidth", TreeViewWidth);
        ini.SaveInt("AutoSaveTime", AutoSaveTime);
        ini.SaveInt("InitialFileType", InitialFileType);
        ini.SaveBool("ShowTitleTip", ShowTitleTip);
        ini.SaveBool("EditLabel", EditLabel);
        ini.SaveInt("ShowTaskTray", ShowTaskTray);
        ini.SaveBool("SortColumn", SortColumn);
        ini.SaveBool("UseProxy", UseProxy);
        ini.SaveString("ProxyAddress", ProxyAddress);
        ini.SaveInt("PorxyPort", PorxyPort);
        ini.SaveInt("CheckThreadCount", CheckThreadCount);
        ini.SaveInt("SaveThreadCount", SaveThreadCount);
        ini.SaveInt("Timeout", Timeout);
        ini.SaveInt("CheckMethod", CheckMethod);
        ini.SaveString("UserAgent", UserAgent);
        ini.SaveBool("AllowMultipleInstance", AllowMultipleInstance);
        ini.SaveInt("MinScoreColor", static_cast<int>(MinScoreColor));
        ini.SaveInt("MaxScoreColor", static_cast<int>(MaxScoreColor));
        ini.SaveInt("SeparatorColor", static_cast<int>(SeparatorColor));
        ini.SaveInt("ShowHtmlView", ShowHtmlView);
        ini.WriteIntList("ColumnIDs", ColumnIDs);

        // Columns without a width are not written; an older stored width stays.
        WriteWidths(ini, "MainList", MainList);
        WriteWidths(ini, "SearchList", SearchList);
        WriteWidths(ini, "ResultList", ResultList);

        // Commands are turned into catalogue positions, the form Load expects.
        ini.WriteIntList(
            "ToolBarIndexes", ToolBarCommandsToIndices(ToolBarIndexes, GetToolBarCommandList()));

        ini.SaveBool("SaveTreeState", SaveTreeState);
        ini.SaveInt("ConvertDrop", ConvertDrop);
        ini.SaveInt("CommandLimit", CommandLimit);
        ini.WriteIntList("SearchTargetColumnIDs", SearchTargetColumnIDs);
        ini.WriteIntList("SearchStates", SearchStates);
        ini.WriteIntList("SearchOptions", SearchOptions);
        ini.SaveBool("RenumberID", RenumberID);
        ini.SaveString("SaveDirPath", SaveDirPath);
        ini.SaveInt("SaveKey", SaveKey);
        ini.SaveInt("SaveSelKey", SaveSelKey);
        ini.SaveInt("SaveURLKey", SaveURLKey);
        ini.SaveString("PasswordKey", PasswordKey);
        ini.SaveInt("TransferTimeLimit", TransferTimeLimit);
        ini.SaveInt("SaveJobLimit", SaveJobLimit);
        ini.SaveInt("SaveSizeLimit", SaveSizeLimit);
    } catch (const CSystemError& error) {
        // Only the message is shown; the record in memory keeps its values, and Save may be called
        // again.
        error.Show();
    }
}

void CQuibelConfig::Validate()
{
    // The column list must contain column id 0; a list without it, an empty one included, is
    // replaced by the whole default list.
    if (std::find(ColumnIDs.begin(), ColumnIDs.end(), 0) == ColumnIDs.end())
        ColumnIDs = GetDefaultColumnIDs();
    // Only the main list gets default widths. The search and result lists stay empty when nothing
    // was stored, and their getters give -1.
    if (MainList.empty())
        MainList = GetDefaultMainListWidths();
    // Each limit falls back to its own default when out of range; the save thread count falls back
    // to 1, not to its constructor default of 5.
    Clamp(CheckThreadCount, GetCheckThreadCountRange(), 5);
    Clamp(SaveThreadCount, GetSaveThreadCountRange(), 1);
    Clamp(Timeout, GetTimeoutRange(), 30000);
    Clamp(CommandLimit, GetCommandLimitRange(), 10);
    Clamp(TransferTimeLimit, GetTransferTimeLimitRange(), kDefaultTransferTimeLimit);
    Clamp(SaveJobLimit, GetSaveJobLimitRange(), kDefaultSaveJobLimit);
    Clamp(SaveSizeLimit, GetSaveSizeLimitRange(), kDefaultSaveSizeLimit);
    // An empty key would switch the obfuscation to another keystream, and
    // every stored password would read back wrong.
    if (PasswordKey.IsEmpty())
        PasswordKey = kDefaultPasswordKey;
}

int CQuibelConfig::GetMainListWidth(int columnId) const
{
    // -1 when the list has no width for the column.
    return LookUpWidth(MainList, columnId);
}

int CQuibelConfig::GetSearchListWidth(int columnId) const
{
    return LookUpWidth(SearchList, columnId);
}

int CQuibelConfig::GetResultListWidth(int columnId) const
{
    return LookUpWidth(ResultList, columnId);
}

void CQuibelConfig::SetMainListWidth(int columnId, int width)
{
    // Adds or replaces the width; Save writes it, and a width once set stays in the map until the
    // record is replaced.
    MainList[columnId] = width;
}

void CQuibelConfig::SetSearchListWidth(int columnId, int width)
{
    SearchList[columnId] = width;
}

void CQuibelConfig::SetResultListWidth(int columnId, int width)
{
    ResultList[columnId] = width;
}

CString CQuibelConfig::GetSaveFolder() const
{
    // An empty folder setting means the default folder, so clearing the setting makes it follow
    // the default.
    return SaveDirPath.IsEmpty() ? GetDefaultSaveFolder() : SaveDirPath;
}

CString CQuibelConfig::GetSavedFilePath(const CString& name) const
{
    CString path = GetSaveFolder();
    // A separator is added only when missing: "/x" and "/x/" with "a" both give "/x/a".
    AddTrailingChar(path, kPathSeparator);
    return path + name;
}

void CQuibelConfig::CopyFromInstance()
{
    *this = Instance();
}

void CQuibelConfig::CopyToInstance() const
{
    CQuibelConfig& live = Instance();
    // Whether the live record was loaded is a fact about the program's start,
    // not a setting the option dialog can take back.
    BOOL loaded = live.m_bLoaded;
    // Every setting of the live record is replaced by this record's; only m_bLoaded is kept from
    // before.
    live = *this;
    live.m_bLoaded = loaded;
}
