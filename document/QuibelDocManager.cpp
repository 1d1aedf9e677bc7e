#include "document/QuibelDocManager.h"

#include "platform/dialogs/MessageBox.h"
#include "platform/text/CodePage.h"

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
    AppendTemplateFilters(filter, defaultExtension, docTemplate);
    filter += CString(TEXT_DATA_FILE_FILTER) + "|*.qbt|";
    CString chosen = fileName;
    if (!PromptFileName(chosen, titleId, flags, openFileDialog, filter, defaultExtension))
        return FALSE;
    if (!HasCodePage932Form(chosen)) {
        CString text;
        text.Format("「%s」の名前には扱えない文字が含まれています。\n別の名前を選んでください。",
            chosen.Mid(chosen.ReverseFind('/') + 1).GetString());
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    fileName = chosen;
    return TRUE;
}

CQuibelView::~CQuibelView() = default;
