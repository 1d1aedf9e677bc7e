// The class library's document manager: the list of document templates and
// the file commands that are not bound to one document (new, open, save
// all, close all).
#pragma once

#include "platform/WinTypes.h"
#include "platform/afx/Position.h"
#include "platform/text/CString.h"

#include <vector>

class CDocTemplate;
class CDocument;

class CDocManager
{
public:
    CDocManager() = default;
    // Deletes the templates.
    virtual ~CDocManager();
    CDocManager(const CDocManager&) = delete;
    CDocManager& operator=(const CDocManager&) = delete;

    virtual void AddDocTemplate(CDocTemplate* docTemplate);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& position) const;
    const std::vector<CDocTemplate*>& GetDocTemplates() const { return m_templateList; }

    // A new document of the first template.
    virtual void OnFileNew();
    // Asks for a file and opens it.
    virtual void OnFileOpen();
    // An open document of the path is activated and returned instead of
    // being opened twice; otherwise the template that fits best opens it.
    virtual CDocument* OpenDocumentFile(LPCSTR pathName);
    // The open or save dialog; TRUE with the chosen name in `fileName`.
    virtual BOOL DoPromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL openFileDialog,
        CDocTemplate* docTemplate);
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL endSession);
    int GetOpenDocumentCount() const;

protected:
    // "Name|*.ext|" of the template (without one, of every template) that
    // has both strings; the first of them gives the default extension.
    void AppendTemplateFilters(
        CString& filter, CString& defaultExtension, CDocTemplate* docTemplate) const;
    // The dialog with the filter ("Name|*.ext|" entries) followed by all
    // files, and its default extension (without the dot; may be empty).
    BOOL PromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL openFileDialog,
        CString filter, const CString& defaultExtension);

    std::vector<CDocTemplate*> m_templateList;
};
