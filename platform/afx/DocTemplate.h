// The class library's document templates: what kinds of document, frame and
// view make up one document type, with the type's strings (resource `id`:
// "\nName\nNew name\nFilter name\n.ext\nType id\nType name") and its menu,
// which the MDI frame shows while a window of the type is active.
#pragma once

#include "platform/WinTypes.h"
#include "platform/afx/CmdTarget.h"
#include "platform/afx/Position.h"
#include "platform/text/CString.h"

#include <functional>
#include <vector>

class CDocument;
class CFrameWnd;
class CView;

using DocumentFactory = std::function<CDocument*()>;
using FrameFactory = std::function<CFrameWnd*()>;
using ViewFactory = std::function<CView*()>;

// The class library's way of naming a class to create: here a factory.
#define RUNTIME_CLASS(className) ([] { return new className; })

class CDocTemplate : public CCmdTarget
{
public:
    enum DocStringIndex
    {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName,
    };
    enum Confidence
    {
        noAttempt,
        maybeAttemptForeign,
        maybeAttemptNative,
        yesAttemptForeign,
        yesAttemptNative,
        yesAlreadyOpen,
    };

    CDocTemplate(UINT id, DocumentFactory document, FrameFactory frame, ViewFactory view);
    ~CDocTemplate() override;

    UINT GetResourceId() const { return m_nIDResource; }
    // FALSE when the part is empty.
    virtual BOOL GetDocString(CString& text, DocStringIndex index) const;
    // Loads the strings and the shared menu; called when the template is added.
    virtual void LoadTemplate();

    virtual void AddDocument(CDocument* document);
    virtual void RemoveDocument(CDocument* document);
    POSITION GetFirstDocPosition() const;
    CDocument* GetNextDoc(POSITION& position) const;
    const std::vector<CDocument*>& GetDocuments() const { return m_docList; }

    // yesAlreadyOpen with the document when the path is open already (the
    // same file, however named); else how well the extension fits.
    virtual Confidence MatchDocType(LPCSTR pathName, CDocument*& match);
    virtual CDocument* CreateNewDocument();
    // A new frame for the document (copying `other`'s settings), loaded from
    // the template's resources; null when it cannot be made.
    virtual CFrameWnd* CreateNewFrame(CDocument* document, CFrameWnd* other);
    virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* document, BOOL makeVisible = TRUE);
    // Opens the file (null: a new document) in a new frame; null on failure,
    // after the failure was shown.
    virtual CDocument* OpenDocumentFile(LPCSTR pathName, BOOL makeVisible = TRUE) = 0;
    // "Name1", "Name2", ... for new documents.
    virtual void SetDefaultTitle(CDocument* document);
    // Asks every document to save its changes; FALSE when one refuses.
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL endSession);

    HMENU m_hMenuShared = nullptr;

protected:
    UINT m_nIDResource;
    CString m_strDocStrings;
    DocumentFactory m_makeDocument;
    FrameFactory m_makeFrame;
    ViewFactory m_makeView;
    std::vector<CDocument*> m_docList;
};

class CMultiDocTemplate : public CDocTemplate
{
public:
    using CDocTemplate::CDocTemplate;
    ~CMultiDocTemplate() override;

    CDocument* OpenDocumentFile(LPCSTR pathName, BOOL makeVisible = TRUE) override;
    void SetDefaultTitle(CDocument* document) override;

    UINT m_nUntitledCount = 0;
};
