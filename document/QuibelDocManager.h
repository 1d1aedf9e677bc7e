// The editor's adaptations of the document/view framework: a document
// manager whose open and save dialogs offer the text form of the data files
// beside the archive form of the document template, and the view class the
// template names (the document window shows the document in panes of its
// own, so this view shows nothing).
#pragma once

#include "platform/afx/DocManager.h"
#include "platform/afx/View.h"

// The name of the text form in the file dialogs.
constexpr const char TEXT_DATA_FILE_FILTER[] = "Quibelテキストデータファイル (*.qbt)";

class CQuibelDocManager : public CDocManager
{
public:
    ~CQuibelDocManager() override;

    // The filters are the template's (or every template's) archive form,
    // chosen first, then the text form, then all files. The extension of
    // the chosen name, not the filter, decides the form. A name that has
    // no code page 932 form is refused with a message.
    BOOL DoPromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL openFileDialog,
        CDocTemplate* docTemplate) override;
};

class CQuibelView : public CView
{
public:
    ~CQuibelView() override;
};
