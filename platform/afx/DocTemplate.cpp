/*
 * Builds and tracks the documents of one document type from three factories and the type's
 * resource id. LoadTemplate reads the newline-separated type strings and the shared menu,
 * GetDocString picks a part of them, and MatchDocType uses the open documents and the extension
 * part to rate a path. CMultiDocTemplate::OpenDocumentFile runs the whole open: CreateNewDocument,
 * CreateNewFrame (whose create context makes the view), then OnNewDocument or OnOpenDocument, then
 * InitialUpdateFrame. The template keeps every document it made in m_docList until the document
 * leaves through RemoveDocument, which CDocument's destructor calls.
 */
#include "platform/afx/DocTemplate.h"

#include "platform/afx/App.h"
#include "platform/afx/Document.h"
#include "platform/afx/FrameWnd.h"
#include "platform/afx/Menu.h"
#include "platform/afx/View.h"
#include "platform/files/FileApi.h"
#include "platform/process/StringResources.h"
#include "platform/window/WaitCursor.h"

#include <algorithm>

namespace {

// The file's real path, so that two names of one file compare equal; the
// name itself when the file cannot be resolved.
CString CanonicalPath(LPCSTR pathName)
{
    CString resolved;
    return GetRealPath(pathName, resolved) ? resolved : CString(pathName);
}

} // namespace

CDocTemplate::CDocTemplate(UINT id, DocumentFactory document, FrameFactory frame, ViewFactory view)
    : m_nIDResource(id)
    , m_makeDocument(std::move(document))
    , m_makeFrame(std::move(frame))
    , m_makeView(std::move(view))
{
}

CDocTemplate::~CDocTemplate()
{
    // Documents still open outlive no template: they go with it.
    while (!m_docList.empty()) {
        // The document is taken off the list and its template pointer cleared before deletion, so
        // its destructor does not call back into RemoveDocument on a template that is being
        // destroyed.
        CDocument* document = m_docList.back();
        m_docList.pop_back();
        document->m_pDocTemplate = nullptr;
        delete document;
    }
    // The shared menu is handed to a local CMenu, the reverse of the Detach in LoadTemplate, so
    // that it goes with that object at the end of this block.
    if (m_hMenuShared) {
        CMenu menu;
        menu.Attach(m_hMenuShared);
    }
}

void CDocTemplate::LoadTemplate()
{
    // Strings already set are kept; each step is skipped when its part is already loaded, so a
    // second call does nothing.
    if (m_strDocStrings.IsEmpty())
        LoadResourceString(nullptr, m_nIDResource, m_strDocStrings);
    if (!m_hMenuShared) {
        CMenu menu;
        if (menu.LoadMenu(m_nIDResource))
            m_hMenuShared = menu.Detach();
    }
}

// With the strings "\nName\nNew name\n...", index docName skips one '\n' (start 1) and returns
// "Name"; windowTitle gives the empty text before the first '\n' and so FALSE. An index past the
// last '\n' returns FALSE with empty text.
BOOL CDocTemplate::GetDocString(CString& text, DocStringIndex index) const
{
    text.Empty();
    int start = 0;
    for (int i = 0; i < index; ++i) {
        start = m_strDocStrings.Find('\n', start);
        if (start < 0)
            return FALSE;
        ++start;
    }
    int end = m_strDocStrings.Find('\n', start);
    text = end < 0 ? m_strDocStrings.Mid(start) : m_strDocStrings.Mid(start, end - start);
    return !text.IsEmpty();
}

void CDocTemplate::AddDocument(CDocument* document)
{
    // A document already listed is not added twice, but it is still bound to this template.
    if (std::find(m_docList.begin(), m_docList.end(), document) == m_docList.end())
        m_docList.push_back(document);
    document->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* document)
{
    m_docList.erase(std::remove(m_docList.begin(), m_docList.end(), document), m_docList.end());
    // The template pointer is cleared only when it still points here, so a document bound to
    // another template keeps that binding.
    if (document->m_pDocTemplate == this)
        document->m_pDocTemplate = nullptr;
}

POSITION CDocTemplate::GetFirstDocPosition() const
{
    return quibel_platform::PositionOf(0, m_docList.size());
}

CDocument* CDocTemplate::GetNextDoc(POSITION& position) const
{
    return quibel_platform::TakeAt(m_docList, position);
}

CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCSTR pathName, CDocument*& match)
{
    match = nullptr;
    // Both sides are resolved, so "a/../b.txt" and "b.txt" in the same folder count as one file;
    // documents without a path are never matched.
    const CString wanted = CanonicalPath(pathName);
    for (CDocument* document : m_docList) {
        if (!document->GetPathName().IsEmpty()
            && CanonicalPath(document->GetPathName()) == wanted) {
            match = document;
            return yesAlreadyOpen;
        }
    }
    CString extension;
    if (GetDocString(extension, filterExt)) {
        CString path(pathName);
        // The extension part is compared case-insensitively at the end of the path: ".txt" fits
        // "notes.TXT" (yesAttemptNative), while a path shorter than the extension falls through to
        // yesAttemptForeign.
        if (path.GetLength() >= extension.GetLength()
            && path.Right(extension.GetLength()).CompareNoCase(extension) == 0)
            return yesAttemptNative;
    }
    return yesAttemptForeign;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    // A template without a document factory makes no document and returns null.
    CDocument* document = m_makeDocument ? m_makeDocument() : nullptr;
    if (document)
        AddDocument(document);
    return document;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* document, CFrameWnd* other)
{
    if (!m_makeFrame)
        return nullptr;
    // The context travels through LoadFrame into OnCreate and OnCreateClient, where
    // m_pNewViewClass makes the view and binds it to `document`.
    CCreateContext context;
    context.m_pCurrentFrame = other;
    context.m_pCurrentDoc = document;
    context.m_pNewViewClass = m_makeView;
    context.m_pNewDocTemplate = this;
    CFrameWnd* frame = m_makeFrame();
    if (!frame)
        return nullptr;
    // A frame that fails to load is deleted here, so a null result leaves nothing behind.
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
        delete frame;
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* document, BOOL makeVisible)
{
    frame->InitialUpdateFrame(document, makeVisible);
}

void CDocTemplate::SetDefaultTitle(CDocument* document)
{
    CString title;
    if (!GetDocString(title, docName))
        LoadResourceString(nullptr, AFX_IDS_UNTITLED, title);
    document->SetTitle(title);
}

BOOL CDocTemplate::SaveAllModified()
{
    // The loop runs over a copy, so a document that joins or leaves the list during a save does
    // not disturb it; the first refusal stops the loop and later documents are not asked.
    const std::vector<CDocument*> documents = m_docList;
    for (CDocument* document : documents) {
        if (!document->SaveModified())
            return FALSE;
    }
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    // With auto-delete, OnCloseDocument deletes the document and its destructor removes it from
    // the list, so the loop ends when the list is empty.
    while (!m_docList.empty()) {
        CDocument* document = m_docList.front();
        document->OnCloseDocument();
        // A document that does not delete itself still leaves the list.
        if (!m_docList.empty() && m_docList.front() == document)
            RemoveDocument(document);
    }
}

CMultiDocTemplate::~CMultiDocTemplate() = default;

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCSTR pathName, BOOL makeVisible)
{
    // CreateNewDocument has already added the document to m_docList.
    CDocument* document = CreateNewDocument();
    if (!document) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        return nullptr;
    }
    // A frame that fails must not take the document with it.
    BOOL autoDelete = document->m_bAutoDelete;
    document->m_bAutoDelete = FALSE;
    CFrameWnd* frame = CreateNewFrame(document, nullptr);
    document->m_bAutoDelete = autoDelete;
    if (!frame) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        // The flag is back to its old value here, but no view is left to trigger a close, so this
        // delete is the only one.
        delete document;
        return nullptr;
    }
    if (!pathName) {
        SetDefaultTitle(document);
        // With auto-delete set, destroying the frame removes its views and so closes and deletes
        // the document; no explicit delete follows.
        if (!document->OnNewDocument()) {
            frame->DestroyFrame();
            return nullptr;
        }
        // The count grows only after a successful new document, so a failed attempt leaves its
        // number to the next one.
        ++m_nUntitledCount;
    } else {
        CWaitCursor wait;
        if (!document->OnOpenDocument(pathName)) {
            frame->DestroyFrame();
            return nullptr;
        }
        // The path is set only after a successful load, which also adds it to the recent-file
        // list.
        document->SetPathName(pathName);
    }
    InitialUpdateFrame(frame, document, makeVisible);
    return document;
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* document)
{
    CString title;
    if (GetDocString(title, docName)) {
        CString number;
        // The number is the count plus one: with docName "Doc" and no untitled document made yet,
        // the title is "Doc1"; the count grows in OpenDocumentFile.
        number.Format("%u", m_nUntitledCount + 1);
        title += number;
    } else {
        LoadResourceString(nullptr, AFX_IDS_UNTITLED, title);
    }
    document->SetTitle(title);
}
