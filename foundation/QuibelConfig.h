// Every setting of the editor as a plain field named after its key in the
// section "Options" of the settings store. One live record exists for the
// program (Instance); the application loads it at start-up, every part reads
// and writes the fields on the user-interface thread, and the application
// saves it at exit.
#pragma once

#include "foundation/StringUtils.h"
#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <map>

// The settings file of the program; empty selects the application's registry
// profile. Set by the application before the record is first used.
extern CString SettingsFileName;
// The user agent that the application builds from its version at start-up;
// the default of UserAgent.
extern CString DefaultUserAgent;
// The default key of the stored-password obfuscation; passwords stored by
// earlier versions read back only with this key.
extern const char kDefaultPasswordKey[];

class CQuibelConfig
{
public:
    // Column id to width in pixels; an id without an entry has no stored width.
    using WidthMap = std::map<int, int>;

    CQuibelConfig();
    CQuibelConfig(const CQuibelConfig&) = default;
    CQuibelConfig& operator=(const CQuibelConfig&) = default;
    virtual ~CQuibelConfig();

    // The live record, created with the constructor values on the first call.
    static CQuibelConfig& Instance();

    // Reads every key (an absent key keeps the field), then validates.
    void Load();
    // Writes every key. The first failed write is shown in a box and ends the
    // save. A record that was never loaded writes nothing, so a start-up that
    // failed early cannot put defaults over the user's settings.
    void Save();
    // Puts out-of-range values back to fixed ones.
    void Validate();

    // -1 when the column has no width.
    int GetMainListWidth(int columnId) const;
    int GetSearchListWidth(int columnId) const;
    int GetResultListWidth(int columnId) const;
    void SetMainListWidth(int columnId, int width);
    void SetSearchListWidth(int columnId, int width);
    void SetResultListWidth(int columnId, int width);

    // Where saved pages go: SaveDirPath, or the default folder when that is
    // empty.
    CString GetSaveFolder() const;
    // The file of a saved page or resource from its path below the save
    // folder, joined by one '/' whether or not the setting ends with one.
    CString GetSavedFilePath(const CString& name) const;

    // Called on the option dialog's snapshot: it becomes a copy of the live
    // record, or the live record becomes a copy of it.
    void CopyFromInstance();
    void CopyToInstance() const;

    CString DefaultFile;
    // Paths of the documents open at the last exit ("File0" to "File4").
    CStringVector RecentFiles;
    CRect MainWindow;
    int MainWindowState;
    CRect SearchWindow;
    CRect ResultWindow;
    int TreeViewWidth;
    int ListViewWidth;
    int ListViewHeight;
    int HtmlFrameHeight;
    int AutoSaveTime; // milliseconds
    int CommandLimit;
    BOOL ShowTitleTip;
    BOOL EditLabel;
    int ShowTaskTray; // 2 tray icon, 4 hide when minimised, 8 start hidden
    BOOL UseProxy;
    CString ProxyAddress;
    int PorxyPort; // the key as stored
    int CheckThreadCount;
    int SaveThreadCount;
    int Timeout; // milliseconds
    int CheckMethod;
    BOOL SortColumn;
    int InitialFileType;
    IntVector ColumnIDs;
    WidthMap MainList;
    WidthMap SearchList;
    WidthMap ResultList;
    BOOL AllowMultipleInstance;
    CString UserAgent;
    COLORREF MinScoreColor;
    COLORREF MaxScoreColor;
    COLORREF SeparatorColor;
    int ShowHtmlView;
    // Command ids, -1 for a separator; stored as positions in the toolbar catalogue.
    IntVector ToolBarIndexes;
    BOOL SaveTreeState;
    int ConvertDrop;
    IntVector SearchTargetColumnIDs;
    IntVector SearchStates;
    IntVector SearchOptions;
    BOOL RenumberID;
    CString SaveDirPath;
    // Hot-key words: modifier flags in the low word, virtual key in the high word.
    int SaveKey;
    int SaveSelKey;
    int SaveURLKey;
    // Key of the obfuscation of stored passwords (not a secret: it only keeps
    // passwords from being readable at a glance in the data files).
    CString PasswordKey;
    // The longest one transfer of a check or a page save may take in all,
    // in milliseconds: a server that sends a byte now and then never meets
    // the idle time-out (Timeout).
    int TransferTimeLimit;
    // The most jobs (pages and resources) one page-save run queues, and the
    // most it writes to disk in all, in mebibytes: a page that frames new
    // pages on every level would otherwise queue without end.
    int SaveJobLimit;
    int SaveSizeLimit;

private:
    BOOL m_bLoaded;
};
