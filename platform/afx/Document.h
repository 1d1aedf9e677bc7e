// The class library's document: the title shown in its frames, the path of
// its file, the modified flag and the views that show it. The window
// framework builds frames and views on it; what a document holds is its
// derived class's.
#pragma once

#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <vector>

class CArchive;
class CView;

// A place in one of the class library's lists; null once the list is
// walked through.
struct CListPosition;
using POSITION = CListPosition*;

class CDocument
{
public:
    CDocument();
    virtual ~CDocument();
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    const CString& GetTitle() const { return m_strTitle; }
    // The frames' captions follow the new title.
    virtual void SetTitle(const char* title);
    const CString& GetPathName() const { return m_strPathName; }
    // Also titles the document with the path's file name.
    virtual void SetPathName(const char* path);

    virtual BOOL IsModified();
    virtual void SetModifiedFlag(BOOL modified = TRUE);
    // Lets the frames that show the document take its title again; the
    // window framework numbers them when there are several.
    virtual void UpdateFrameCounts();

    virtual BOOL OnNewDocument();
    virtual void DeleteContents() { }
    virtual void Serialize(CArchive& archive);

    // A view is listed once, in the order added.
    void AddView(CView* view);
    void RemoveView(CView* view);
    POSITION GetFirstViewPosition() const;
    // The view at the position; moves the position to the next view, or to
    // null after the last one.
    CView* GetNextView(POSITION& position) const;

protected:
    CString m_strTitle;
    CString m_strPathName;
    BOOL m_bModified = FALSE;

private:
    std::vector<CView*> m_viewList;
};
