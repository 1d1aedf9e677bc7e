/*
 * Keeps the document templates it owns and picks among them to open files. AddDocTemplate loads
 * each template before it joins the list, and the destructor deletes them all. OpenDocumentFile
 * asks every template how well it matches a path, brings an already open document forward or opens
 * the path with the best match. The file prompts build their filter from the templates' filter
 * strings plus an all-files entry and show a CFileDialog. Saving, closing and counting documents
 * walk the templates in the order they were added.
 */
#include "platform/afx/DocManager.h"

#include "platform/afx/App.h"
#include "platform/afx/DocTemplate.h"
#include "platform/afx/Document.h"
#include "platform/afx/FrameWnd.h"
#include "platform/afx/View.h"
#include "platform/dialogs/FileDialog.h"
#include "platform/process/StringResources.h"

namespace {

// "Name|*.ext|" of a template with both strings; the first such template
// gives the default extension.
void AppendFilterSuffix(CString& filter, CString& defaultExtension, CDocTemplate* docTemplate)
{
    CString name;
    CString extension;
    // A template lacking either string adds nothing to the filter.
    if (!docTemplate->GetDocString(name, CDocTemplate::filterName)
        || !docTemplate->GetDocString(extension, CDocTemplate::filterExt))
        return;
    if (defaultExtension.IsEmpty())
        defaultExtension = extension.Mid(extension[0] == '.' ? 1 : 0);
    // A name "Text files" with extension ".txt" adds "Text files|*.txt|".
    filter += name + "|*" + extension + "|";
}

} // namespace

CDocManager::~CDocManager()
{
    // The manager owns its templates; each is deleted here.
    for (CDocTemplate* docTemplate : m_templateList)
        delete docTemplate;
}

void CDocManager::AddDocTemplate(CDocTemplate* docTemplate)
{
    if (!docTemplate)
        return;
    // The template is loaded before it joins the list.
    docTemplate->LoadTemplate();
    m_templateList.push_back(docTemplate);
}

POSITION CDocManager::GetFirstDocTemplatePosition() const
{
    return quibel_platform::PositionOf(0, m_templateList.size());
}

CDocTemplate* CDocManager::GetNextDocTemplate(POSITION& position) const
{
    return quibel_platform::TakeAt(m_templateList, position);
}

void CDocManager::OnFileNew()
{
    // With several templates the first one makes new documents: the
    // program has one document type.
    if (!m_templateList.empty())
        m_templateList.front()->OpenDocumentFile(nullptr);
}

void CDocManager::OnFileOpen()
{
    CString fileName;
    // A cancelled prompt opens nothing.
    if (!DoPromptFileName(
            fileName, AFX_IDS_OPENFILE, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE, nullptr))
        return;
    // Goes through the application's OpenDocumentFile when there is an application, and through
    // this manager's own otherwise.
    if (CWinApp* app = AfxGetApp())
        app->OpenDocumentFile(fileName);
    else
        OpenDocumentFile(fileName);
}

CDocument* CDocManager::OpenDocumentFile(LPCSTR pathName)
{
    // A null or empty path gives null without asking any template.
    if (!pathName || !*pathName)
        return nullptr;
    CDocTemplate* best = nullptr;
    CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
    for (CDocTemplate* docTemplate : m_templateList) {
        CDocument* open = nullptr;
        CDocTemplate::Confidence match = docTemplate->MatchDocType(pathName, open);
        // An open document returns at once; the templates after this one are not asked.
        if (match == CDocTemplate::yesAlreadyOpen) {
            // The document's window comes to the front instead.
            const std::vector<CView*>& views = open->GetViews();
            if (!views.empty()) {
                // The document's own frame is activated first, then the main window when it is
                // another frame.
                if (CFrameWnd* frame = views.front()->GetParentFrame())
                    frame->ActivateFrame();
                auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
                if (main && main != views.front()->GetParentFrame())
                    main->ActivateFrame();
            }
            return open;
        }
        // The comparison is strict, so a tie keeps the earlier template, and a template must
        // answer above noAttempt to be chosen.
        if (match > bestMatch) {
            bestMatch = match;
            best = docTemplate;
        }
    }
    return best ? best->OpenDocumentFile(pathName) : nullptr;
}

BOOL CDocManager::DoPromptFileName(
    CString& fileName, UINT titleId, DWORD flags, BOOL openFileDialog, CDocTemplate* docTemplate)
{
    CString filter;
    CString defaultExtension;
    // A null template means the filters of all templates.
    AppendTemplateFilters(filter, defaultExtension, docTemplate);
    return PromptFileName(fileName, titleId, flags, openFileDialog, filter, defaultExtension);
}

void CDocManager::AppendTemplateFilters(
    CString& filter, CString& defaultExtension, CDocTemplate* docTemplate) const
{
    if (docTemplate) {
        AppendFilterSuffix(filter, defaultExtension, docTemplate);
        return;
    }
    for (CDocTemplate* each : m_templateList)
        AppendFilterSuffix(filter, defaultExtension, each);
}

BOOL CDocManager::PromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL openFileDialog,
    CString filter, const CString& defaultExtension)
{
    CString allFilter;
    LoadResourceString(nullptr, AFX_IDS_ALLFILTER, allFilter);
    // The filter ends with the all-files entry and the double bar that closes the list.
    filter += allFilter + "|*.*||";

    CString title;
    LoadResourceString(nullptr, titleId, title);
    // An empty default extension or file name goes to the dialog as null; OFN_HIDEREADONLY and
    // OFN_OVERWRITEPROMPT are always added to the caller's flags.
    CFileDialog dialog(openFileDialog,
        defaultExtension.IsEmpty() ? nullptr : defaultExtension.GetString(),
        fileName.IsEmpty() ? nullptr : fileName.GetString(),
        flags | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter);
    // title stays alive until DoModal returns, as both are locals of this call.
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    fileName = dialog.GetPathName();
    return TRUE;
}

BOOL CDocManager::SaveAllModified()
{
    for (CDocTemplate* docTemplate : m_templateList) {
        // Stops at the first template that refuses, and the later templates are not asked.
        if (!docTemplate->SaveAllModified())
            return FALSE;
    }
    return TRUE;
}

void CDocManager::CloseAllDocuments(BOOL endSession)
{
    // Each template is closed, whatever the others did.
    for (CDocTemplate* docTemplate : m_templateList)
        docTemplate->CloseAllDocuments(endSession);
}

int CDocManager::GetOpenDocumentCount() const
{
    int count = 0;
    for (CDocTemplate* docTemplate : m_templateList)
        count += static_cast<int>(docTemplate->GetDocuments().size());
    return count;
}
