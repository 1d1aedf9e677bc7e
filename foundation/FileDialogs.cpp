/*
 * Wraps the folder browser, the common open and save dialogs and a message box. The open and save
 * helpers differ only in the BOOL and flags they pass to ShowFileDialog.
 */
#include "foundation/FileDialogs.h"

#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "platform/dialogs/MessageBox.h"

CString BrowseForFolder(const CString& initialFolder)
{
    CString folder;
    if (!BrowseForFolderDialog("フォルダの選択", initialFolder, folder))
        return CString();
    // The separator is appended so that callers can add a file name directly.
    AddTrailingChar(folder, kPathSeparator);
    return folder;
}

CString ShowFileDialog(BOOL open, const CString& startPath, const CString& defaultExtension,
    const CString& filter, DWORD flags)
{
    CString initialFolder;
    CString fileName;
    // The folder test must come first, because FileExists also succeeds for a folder.
    if (DirectoryExists(startPath))
        initialFolder = startPath;
    else if (FileExists(startPath))
        fileName = startPath;
    CFileDialog dialog(open, defaultExtension, fileName, flags, filter, nullptr, 0, TRUE);
    if (!initialFolder.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = initialFolder;
    if (dialog.DoModal() != IDOK)
        return CString();
    return dialog.GetPathName();
}

CString SelectFileToOpen(
    const CString& startPath, const CString& defaultExtension, const CString& filter)
{
    return ShowFileDialog(TRUE, startPath, defaultExtension, filter,
        OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
}

CString SelectFileToSave(
    const CString& startPath, const CString& defaultExtension, const CString& filter)
{
    return ShowFileDialog(
        FALSE, startPath, defaultExtension, filter, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY);
}

int ShowMessageBox(const char* text, const char* caption)
{
    // The box has no owner window and returns the button the user pressed.
    return MessageBox(nullptr, text, caption, MB_OK);
}
