// The default folder for saved pages: "Quibel/save/" in the user's documents
// folder, or "save/" in the program folder when the documents folder cannot
// be obtained (after telling the user). The folder itself is not created.
#pragma once

#include "platform/CString.h"

CString GetDefaultSaveFolder();
