// The folder browser, the open and save file dialogs and the plain message
// box of the file functions. The dialogs belong to the user-interface thread.
#pragma once

#include "platform/WinTypes.h"
#include "platform/dialogs/FileDialog.h"
#include "platform/text/CString.h"

// The chosen folder with a trailing '/', "" when cancelled.
CString BrowseForFolder(const CString& initialFolder);
// An existing folder as `startPath` is where the dialog opens; an existing
// file is the proposed name. The chosen file's full path, "" when cancelled.
CString ShowFileDialog(BOOL open, const CString& startPath, const CString& defaultExtension,
    const CString& filter, DWORD flags);
CString SelectFileToOpen(
    const CString& startPath, const CString& defaultExtension, const CString& filter);
CString SelectFileToSave(
    const CString& startPath, const CString& defaultExtension, const CString& filter);
// The names the plug-in module uses for the same two dialogs.
inline CString ShowOpenFileDialog(
    const CString& startPath, const CString& defaultExtension, const CString& filter)
{
    return SelectFileToOpen(startPath, defaultExtension, filter);
}
inline CString ShowSaveFileDialog(
    const CString& startPath, const CString& defaultExtension, const CString& filter)
{
    return SelectFileToSave(startPath, defaultExtension, filter);
}
int ShowMessageBox(const char* text, const char* caption);
