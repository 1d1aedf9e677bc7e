#include "document/QuibelDocManager.h"

#include "platform/CodePage.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/StringResources.h"
#include "platform/afx/AfxRes.h"

#include <string>

namespace {

// True when every character of the path's name on disk has a code page 932
// form. Other names reach the program in an escaped form that the user
// would see in titles, lists and settings.
bool HasCodePage932Form(const CString& path)
{
    const std::string onDisk = ToFileSystemPath(path.Str());
    return Cp932ToUtf8(Utf8ToCp932(onDisk)) == onDisk;
}

} // namespace

CQuibelDocManager::~CQuibelDocManager() = default;

BOOL CQuibelDocManager::DoPromptFileName(
    CString& fileName, UINT titleId, DWORD flags, BOOL openFileDialog, CDocTemplate* docTemplate)
{
    CString filter;
    CString defaultExtension;
    if (docTemplate) {
        AfxAppendFilterSuffix(filter, defaultExtension, docTemplate);
    } else {
        for (CDocTemplate* each : m_templateList)
            AfxAppendFilterSuffix(filter, defaultExtension, each);
    }
    filter += CString(TEXT_DATA_FILE_FILTER) + "|*.qbt|";
    CString allFilter;
    LoadResourceString(nullptr, AFX_IDS_ALLFILTER, allFilter);
    filter += allFilter + "|*.*||";

    CString title;
    LoadResourceString(nullptr, titleId, title);
    CFileDialog dialog(openFileDialog,
        defaultExtension.IsEmpty() ? nullptr : defaultExtension.GetString(),
        fileName.IsEmpty() ? nullptr : fileName.GetString(),
        flags | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter);
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    const CString chosen = dialog.GetPathName();
    if (!HasCodePage932Form(chosen)) {
        CString text;
        text.Format("「%s」の名前には扱えない文字が含まれています。\n別の名前を選んでください。",
            dialog.GetFileName().GetString());
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    fileName = chosen;
    return TRUE;
}

CQuibelView::~CQuibelView() = default;
