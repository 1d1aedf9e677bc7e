// The class library's document: the data of one file, its title and path,
// the modified flag and the views that show it. A document opens and saves
// through an archive (Serialize), asks before its changes are lost
// (SaveModified: Yes, No or Cancel) and goes away with its last view.
#pragma once

#include "platform/WinTypes.h"
#include "platform/afx/CmdTarget.h"
#include "platform/afx/Position.h"
#include "platform/text/CString.h"

#include <vector>

class CArchive;
class CDocTemplate;
class CException;
class CFrameWnd;
class CView;

class CDocument : public CCmdTarget
{
public:
    CDocument();
    // Leaves its template's document list.
    ~CDocument() override;

    const CString& GetTitle() const { return m_strTitle; }
    // The frames' captions follow (UpdateFrameCounts).
    virtual void SetTitle(LPCSTR title);
    const CString& GetPathName() const { return m_strPathName; }
    // The title becomes the file name; the path joins the recent-file list
    // when `addToRecentFiles`.
    virtual void SetPathName(LPCSTR pathName, BOOL addToRecentFiles = TRUE);
    void ClearPathName() { m_strPathName.Empty(); }

    virtual BOOL IsModified();
    virtual void SetModifiedFlag(BOOL modified = TRUE);

    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    // A view is listed once, in the order added; it shows this document
    // from then on.
    void AddView(CView* view);
    void RemoveView(CView* view);
    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& position) const;
    const std::vector<CView*>& GetViews() const { return m_viewList; }
    // Tells every view but `sender` (OnUpdate).
    void UpdateAllViews(CView* sender, LPARAM hint = 0, void* hintObject = nullptr);
    // Numbers the frames that show the document (":1", ":2", ...; no number
    // for a single frame) and brings their captions up to date.
    virtual void UpdateFrameCounts();

    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCSTR pathName);
    // Replaces the file atomically: a failed save leaves the old file.
    virtual BOOL OnSaveDocument(LPCSTR pathName);
    // Closes every frame of the document, empties it and, when it deletes
    // itself with its last view, deletes it.
    virtual void OnCloseDocument();
    virtual void DeleteContents() { }
    virtual void Serialize(CArchive& archive);

    // Asks "Save changes?" when modified: Yes saves (FALSE when the save
    // fails), No goes on, Cancel gives FALSE.
    virtual BOOL SaveModified();
    // The last frame of the document may close only after SaveModified.
    virtual BOOL CanCloseFrame(CFrameWnd* frame);
    virtual void PreCloseFrame(CFrameWnd*) { }
    // Saves under `pathName`, or asks for a name when it is null; the new
    // name becomes the document's when `replace`.
    virtual BOOL DoSave(LPCSTR pathName, BOOL replace = TRUE);
    virtual BOOL DoFileSave();
    // Shows the message for a failed open or save: the exception's own
    // text, else `defaultPrompt` with the file name.
    virtual void ReportSaveLoadException(
        LPCSTR pathName, const CException* error, BOOL saving, UINT defaultPrompt);

    // The route: the document, then its template.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

    // The document deletes itself when its last view goes.
    BOOL m_bAutoDelete = TRUE;

protected:
    // The view list changed: a document without views that deletes itself
    // closes.
    virtual void OnChangedViewList();
    // SaveModified's question about the document called `name` (the
    // untitled name when empty) and what follows the answer.
    BOOL AskToSave(CString name);

    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate = nullptr;
    std::vector<CView*> m_viewList;
    BOOL m_bModified = FALSE;

    friend class CDocTemplate;
};
