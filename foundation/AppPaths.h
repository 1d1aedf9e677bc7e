// The program's fixed places on disk, the allowed ranges of numeric settings
// and entry values, and the resource numbers of the entry images. Every call
// computes a fresh value. Folders end with '/'.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <utility>
#include <vector>

// The folder of the program file itself, and what lies beside it.
CString GetProgramFolderPath();
CString GetConfFolderPath();
CString GetDdeConfigPath();
CString GetRegexpTemplateFilePath();
CString GetUserAgentListPath();
CString GetHelpFilePath();
CString GetPluginFolderPath();
CString GetRegProgramPath();
// The system's temporary folder + "Quibel_<process id>/". Throws what
// GetTempDirPath throws when that folder is unusable.
CString GetTempFolderPath();
// The documents folder + "/Quibel/save/"; when the documents folder cannot be
// had, a box says so and the program folder + "save/" is the answer. The
// folder is not created here.
CString GetDefaultSaveFolder();

// Lowest and highest allowed value, both allowed.
std::pair<int, int> GetAutoSaveTimeRange();
std::pair<int, int> GetCheckThreadCountRange();
std::pair<int, int> GetSaveThreadCountRange();
std::pair<int, int> GetTimeoutRange();
std::pair<int, int> GetCommandLimitRange();
std::pair<int, int> GetImportanceRange();
std::pair<int, int> GetSaveWaitRange();
std::pair<int, int> GetTransferTimeLimitRange();
std::pair<int, int> GetSaveJobLimitRange();
std::pair<int, int> GetSaveSizeLimitRange();

// Bitmap resource numbers of the 16 x 16 images, in image-list order.
std::vector<UINT> GetObjectBitmapIDs();
std::vector<UINT> GetOverlayBitmapIDs();
