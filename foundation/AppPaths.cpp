/*
 * Builds each path by appending fixed names to the program folder, its conf subfolder or the
 * temporary folder. The setting ranges and bitmap numbers are returned as literals.
 */
#include "foundation/AppPaths.h"

#include "foundation/FileUtils.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/files/SpecialFolders.h"

#include <climits>
#include <unistd.h>

CString GetProgramFolderPath()
{
    // The appended names below rely on this folder ending with '/'.
    return GetModuleFolderPath(nullptr);
}

CString GetConfFolderPath()
{
    return GetProgramFolderPath() + "conf/";
}

CString GetDdeConfigPath()
{
    return GetConfFolderPath() + "dde.txt";
}

CString GetRegexpTemplateFilePath()
{
    return GetConfFolderPath() + "regex.txt";
}

CString GetUserAgentListPath()
{
    return GetConfFolderPath() + "ua.txt";
}

CString GetHelpFilePath()
{
    return GetProgramFolderPath() + "help/index.html";
}

CString GetPluginFolderPath()
{
    return GetProgramFolderPath() + "plugin/";
}

CString GetRegProgramPath()
{
    return GetProgramFolderPath() + "server/" + "QuibelReg";
}

CString GetTempFolderPath()
{
    CString id;
    // The process id gives each running copy its own temporary folder; process 4321 gives the
    // suffix "4321/".
    id.Format("%d/", static_cast<int>(getpid()));
    return GetTempDirPath() + "Quibel_" + id;
}

CString GetDefaultSaveFolder()
{
    char documents[MAX_PATH] = {};
    if (SHGetSpecialFolderPathA(nullptr, documents, CSIDL_PERSONAL, TRUE))
        return CString(documents) + "/Quibel/save/";
    AfxMessageBox("保存データフォルダの取得に失敗しました。", MB_OK);
    // The box is shown before the fallback is returned, so the caller gets the path only after the
    // user closes it.
    return GetProgramFolderPath() + "save/";
}

std::pair<int, int> GetAutoSaveTimeRange()
{
    // INT_MAX as the top leaves the value effectively unbounded above.
    return {60000, INT_MAX};
}

std::pair<int, int> GetCheckThreadCountRange()
{
    return {1, 10};
}

std::pair<int, int> GetSaveThreadCountRange()
{
    return {1, 3};
}

std::pair<int, int> GetTimeoutRange()
{
    // Milliseconds, as the settings use them: from one second to six minutes.
    return {1000, 360000};
}

std::pair<int, int> GetCommandLimitRange()
{
    return {1, 99};
}

std::pair<int, int> GetImportanceRange()
{
    // Symmetric around zero, so an entry can rank below or above the default.
    return {-99999, 99999};
}

std::pair<int, int> GetSaveWaitRange()
{
    return {100, 5000};
}

std::pair<int, int> GetTransferTimeLimitRange()
{
    // From ten seconds to a day.
    return {10000, 86400000};
}

std::pair<int, int> GetSaveJobLimitRange()
{
    return {1, 1000000};
}

std::pair<int, int> GetSaveSizeLimitRange()
{
    // Mebibytes: up to a tebibyte.
    return {1, 1048576};
}

std::vector<UINT> GetObjectBitmapIDs()
{
    // The order fixes each image's index in its list; inserting a number shifts every later index.
    return {135, 205, 146, 206};
}

std::vector<UINT> GetOverlayBitmapIDs()
{
    // Overlay images follow the same rule: each number's position is its index.
    return {171, 172, 203, 173, 174, 175};
}
