/*
 * Keeps one document's data, title, path, modified flag and the views that show it, and drives
 * open, save and close. OnOpenDocument and OnSaveDocument run Serialize through a CArchive, on a
 * plain CFile for loading and on a replacing file for storing. SaveModified, AskToSave, DoSave and
 * DoFileSave form the ask-then-save chain used by the close command, CanCloseFrame and the
 * template's SaveAllModified. The view list drives the document's life: AddView and RemoveView
 * call OnChangedViewList, and with m_bAutoDelete set the removal of the last view closes and
 * deletes the document.
 */
#include "platform/afx/Document.h"

#include "platform/afx/App.h"
#include "platform/afx/DocManager.h"
#include "platform/afx/DocTemplate.h"
#include "platform/afx/FrameWnd.h"
#include "platform/afx/View.h"
#include "platform/dialogs/FileDialog.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/errors/ErrorText.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/CFile.h"
#include "platform/process/StringResources.h"
#include "platform/streams/CArchive.h"
#include "platform/streams/CArchiveException.h"
#include "platform/window/WaitCursor.h"

#include <algorithm>
#include <cerrno>
#include <new>

namespace {

// A file that replaces its target only when it is closed: an archive stores
// into it, and a save that fails on the way leaves the old file as it was.
class CReplacingFile : public CFile
{
public:
    // Only the open is reported through `error`: the errno of the atomic file is turned into a
    // CFileException cause and kept as its OS error, with the path.
    BOOL Start(LPCSTR path, CFileException* error)
    {
        if (!m_file.Open(path)) {
            *error = CFileException(CFileException::OsErrorToException(
                                        static_cast<LONG>(ErrorFromErrno(m_file.GetErrno()))),
                static_cast<LONG>(ErrorFromErrno(m_file.GetErrno())), path);
            return FALSE;
        }
        m_strFileName = path;
        return TRUE;
    }
    UINT Read(void*, UINT) override
    {
        // The file only stores: any read throws accessDenied.
        AfxThrowFileException(CFileException::accessDenied, -1, m_strFileName);
    }
    void Write(const void* buffer, UINT count) override
    {
        // A failure with errno 0 is thrown as EIO so that the thrown error always carries a cause.
        if (!m_file.Write(buffer, count))
            ThrowErrno(m_file.GetErrno() ? m_file.GetErrno() : EIO);
        m_written += count;
    }
    ULONGLONG Seek(LONGLONG, UINT) override
    {
        // Writes only go forward, so position and length are both the byte count written so far.
        AfxThrowFileException(CFileException::badSeek, -1, m_strFileName);
    }
    ULONGLONG GetPosition() const override { return m_written; }
    ULONGLONG GetLength() const override { return m_written; }
    void Flush() override { }
    void Close() override
    {
        if (!m_file.IsOpen())
            return;
        // Commit is where the target is replaced; an archive must be closed first so its buffer
        // reaches the file before this.
        if (!m_file.Commit())
            ThrowErrno(m_file.GetErrno() ? m_file.GetErrno() : EIO);
    }
    void Abort() override { m_file.Abort(); }

private:
    CAtomicFile m_file;
    ULONGLONG m_written = 0;
};

// The file name after the last '/'.
CString FileTitle(const CString& path)
{
    // "/home/a/b.txt" gives "b.txt"; a name without '/' has ReverseFind -1 and comes back whole.
    return path.Mid(path.ReverseFind('/') + 1);
}

// A copy of a file or archive error that names `pathName` when it names no
// file of its own.
template <class Error> Error NamingFile(const Error& error, LPCSTR pathName)
{
    Error named(error);
    // An error that already names a file keeps that name.
    if (named.m_strFileName.IsEmpty())
        named.m_strFileName = pathName;
    return named;
}

// The error's own text; empty when it has none.
CString ErrorMessage(const CException& error)
{
    char text[512];
    // Longer messages are cut to the 512-byte buffer.
    return error.GetErrorMessage(text, sizeof text) ? CString(text) : CString();
}

} // namespace

CDocument::CDocument()
{
    // The close command asks about unsaved changes first; Cancel, or a failed save, leaves the
    // document open.
    AddCommand(ID_FILE_CLOSE, [this] {
        if (SaveModified())
            OnCloseDocument();
    });
    AddCommand(ID_FILE_SAVE, [this] { DoFileSave(); });
    AddCommand(ID_FILE_SAVE_AS, [this] { DoSave(nullptr); });
}

CDocument::~CDocument()
{
    // Views outlive the document here: their back pointers are cleared so they do not reach a
    // deleted document.
    for (CView* view : m_viewList)
        view->m_pDocument = nullptr;
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR title)
{
    m_strTitle = title;
    UpdateFrameCounts();
}

void CDocument::SetPathName(LPCSTR pathName, BOOL addToRecentFiles)
{
    m_strPathName = pathName;
    // The title becomes the file name, so SetTitle also refreshes the frames' captions.
    SetTitle(FileTitle(m_strPathName));
    if (addToRecentFiles) {
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(m_strPathName);
    }
}

BOOL CDocument::IsModified()
{
    return m_bModified;
}

void CDocument::SetModifiedFlag(BOOL modified)
{
    m_bModified = modified;
    // An idle update is requested so that the command state shown for the flag is refreshed.
    AfxRequestIdleUpdate();
}

void CDocument::AddView(CView* view)
{
    // A null or already listed view is ignored, and no list change is reported.
    if (!view || std::find(m_viewList.begin(), m_viewList.end(), view) != m_viewList.end())
        return;
    m_viewList.push_back(view);
    view->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* view)
{
    auto found = std::find(m_viewList.begin(), m_viewList.end(), view);
    if (found == m_viewList.end())
        return;
    m_viewList.erase(found);
    view->m_pDocument = nullptr;
    OnChangedViewList();
}

POSITION CDocument::GetFirstViewPosition() const
{
    return quibel_platform::PositionOf(0, m_viewList.size());
}

CView* CDocument::GetNextView(POSITION& position) const
{
    return quibel_platform::TakeAt(m_viewList, position);
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, void* hintObject)
{
    // A view may leave while it updates.
    const std::vector<CView*> views = m_viewList;
    // The copy is walked, and each view is checked against the live list, so a view removed by an
    // earlier update is skipped.
    for (CView* view : views) {
        if (view != sender
            && std::find(m_viewList.begin(), m_viewList.end(), view) != m_viewList.end())
            view->OnUpdate(sender, hint, hintObject);
    }
    AfxRequestIdleUpdate();
}

void CDocument::UpdateFrameCounts()
{
    // Frames are collected once each in the order of their first view, so two views in one
    // splitter frame count as one frame.
    std::vector<CFrameWnd*> frames;
    for (CView* view : m_viewList) {
        CFrameWnd* frame = view->GetParentFrame();
        if (frame && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    }
    int number = 1;
    // With three frames they are numbered 1, 2 and 3; a single frame gets 0, which
    // NumberedDocumentName shows as no number.
    for (CFrameWnd* frame : frames)
        frame->m_nWindow = frames.size() == 1 ? 0 : number++;
    for (CFrameWnd* frame : frames)
        frame->OnUpdateFrameTitle(TRUE);
}

void CDocument::OnChangedViewList()
{
    if (m_viewList.empty() && m_bAutoDelete) {
        // OnCloseDocument deletes this document when it deletes itself, so nothing may follow it
        // here.
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCSTR pathName)
{
    CFile file;
    CFileException openError;
    // The file is opened before DeleteContents, so a file that cannot be opened leaves the current
    // contents as they were.
    if (!file.Open(pathName, CFile::modeRead | CFile::shareDenyWrite, &openError)) {
        ReportSaveLoadException(pathName, &openError, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    DeleteContents();
    // Modified while the contents are half there.
    SetModifiedFlag(TRUE);
    try {
        CWaitCursor wait;
        CArchive archive(&file, CArchive::load | CArchive::bNoFlushOnDelete);
        Serialize(archive);
        archive.Close();
        file.Close();
    } catch (const CException& error) {
        // After a failed load the contents are emptied and the flag stays set; the caller is left
        // to drop the document.
        DeleteContents();
        ReportSaveLoadException(pathName, &error, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    } catch (const std::bad_alloc&) {
        DeleteContents();
        // Running out of memory has no exception object, so the default prompt with the path is
        // shown.
        ReportSaveLoadException(pathName, nullptr, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCSTR pathName)
{
    CReplacingFile file;
    CFileException openError;
    // A target that cannot be opened is reported before any archive exists.
    if (!file.Start(pathName, &openError)) {
        ReportSaveLoadException(pathName, &openError, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        return FALSE;
    }
    try {
        CWaitCursor wait;
        CArchive archive(&file, CArchive::store | CArchive::bNoFlushOnDelete);
        Serialize(archive);
        archive.Close();
        file.Close();
    } catch (const CException& error) {
        // Abort drops the partly written data, so the target keeps its old contents.
        file.Abort();
        ReportSaveLoadException(pathName, &error, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        return FALSE;
    } catch (const std::bad_alloc&) {
        file.Abort();
        ReportSaveLoadException(pathName, nullptr, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        return FALSE;
    }
    // The flag is cleared only after the commit in Close has succeeded.
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    // The document must outlive the closing of its own frames.
    BOOL autoDelete = m_bAutoDelete;
    // Destroying a frame removes its views from this document; with auto-delete cleared, the
    // removal of the last view cannot delete the document inside this loop.
    m_bAutoDelete = FALSE;
    while (!m_viewList.empty()) {
        CView* view = m_viewList.front();
        CFrameWnd* frame = view->GetParentFrame();
        if (frame) {
            PreCloseFrame(frame);
            frame->DestroyFrame();
        }
        // A view without a frame, or one whose frame kept it, leaves anyway.
        if (!m_viewList.empty() && m_viewList.front() == view)
            RemoveView(view);
    }
    // The flag is restored only after every view is gone, and the delete is the last step because
    // nothing of the document may be used after it.
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

void CDocument::Serialize(CArchive&) { }

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    // An untitled document is named by its title, a saved one by its file name.
    return AskToSave(m_strPathName.IsEmpty() ? m_strTitle : FileTitle(m_strPathName));
}

BOOL CDocument::AskToSave(CString name)
{
    if (name.IsEmpty())
        LoadResourceString(nullptr, AFX_IDS_UNTITLED, name);
    CString prompt;
    AfxFormatString1(prompt, AFX_IDP_ASK_TO_SAVE, name);
    // No (any answer other than Yes or Cancel) goes on without saving; Yes gives the result of the
    // save, so a failed save also stops the close.
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    default:
        return TRUE;
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd* frame)
{
    // A view in another frame means the document stays open after this frame, so no question is
    // asked.
    for (CView* view : m_viewList) {
        if (view->GetParentFrame() != frame)
            return TRUE;
    }
    return SaveModified();
}

BOOL CDocument::DoSave(LPCSTR pathName, BOOL replace)
{
    // A null or empty `pathName` leads to the file dialog; a given name is saved without asking.
    CString newName = pathName ? CString(pathName) : CString();
    if (newName.IsEmpty()) {
        newName = m_strPathName;
        if (replace && newName.IsEmpty()) {
            // A first save proposes the title with the type's extension, cut
            // before the first character no file name may hold on Windows
            // (a modified mark " *" among them).
            newName = m_strTitle;
            // "Report *" has '*' at 7, giving "Report " and, after trimming, "Report"; with the
            // extension ".txt" that becomes "Report.txt". The suffix check is case-sensitive, so a
            // title that already ends in ".txt" is not extended.
            int bad = newName.FindOneOf(":/\\*?\"<>|");
            if (bad >= 0)
                newName = newName.Left(bad);
            newName.TrimRight();
            CString extension;
            if (m_pDocTemplate && m_pDocTemplate->GetDocString(extension, CDocTemplate::filterExt)
                && newName.Right(extension.GetLength()) != extension)
                newName += extension;
        }
        CWinApp* app = AfxGetApp();
        // No application, no document manager, or a cancelled dialog gives FALSE without saving.
        if (!app || !app->m_pDocManager
            || !app->m_pDocManager->DoPromptFileName(newName,
                replace ? AFX_IDS_SAVEFILE : AFX_IDS_SAVEFILECOPY,
                OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, FALSE, m_pDocTemplate))
            return FALSE;
    }
    CWaitCursor wait;
    if (!OnSaveDocument(newName))
        return FALSE;
    // A copy (replace FALSE) leaves the document's path and title as they were.
    if (replace)
        SetPathName(newName);
    return TRUE;
}

BOOL CDocument::DoFileSave()
{
    // An untitled document goes through the dialog; a titled one is saved in place.
    if (m_strPathName.IsEmpty())
        return DoSave(nullptr);
    return DoSave(m_strPathName);
}

void CDocument::ReportSaveLoadException(
    LPCSTR pathName, const CException* error, BOOL, UINT defaultPrompt)
{
    // The `saving` parameter does not change the message.
    CString prompt;
    // The class library's file and archive errors name the file they met.
    if (auto* archiveError = dynamic_cast<const CArchiveException*>(error))
        prompt = ErrorMessage(NamingFile(*archiveError, pathName));
    else if (auto* fileError = dynamic_cast<const CFileException*>(error))
        prompt = ErrorMessage(NamingFile(*fileError, pathName));
    else if (error)
        prompt = ErrorMessage(*error);
    // An error without text of its own, or no error at all, gets the default prompt formatted with
    // the path.
    if (prompt.IsEmpty())
        AfxFormatString1(prompt, defaultPrompt, pathName);
    AfxMessageBox(prompt, MB_ICONEXCLAMATION);
}

BOOL CDocument::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // Commands the document does not handle go on to its template; without a template the route
    // ends here.
    if (CCmdTarget::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(id, code, extra, handlerInfo);
}
