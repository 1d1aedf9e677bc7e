// What the result lists, the result dialog and the run listeners of a
// document window ask of its editing controller. The editing controller
// implements it; each Can operation answers for the active view's selection
// and changes nothing.
#pragma once

#include "model/CheckResult.h"
#include "model/QbObject.h"
#include "platform/WinTypes.h"

class CQbDoc;

class CQbEditorFace
{
public:
    virtual ~CQbEditorFace() = default;

    // The document of the active view; null when none is shown.
    virtual CQbDoc* GetActiveDocument() = 0;
    // The document window's list view becomes the active view.
    virtual void ActivateListView() = 0;
    // Selects the node in the folder tree and the list.
    virtual void ShowObject(CQbObject* node) = 0;

    virtual BOOL CanCopy() = 0;
    virtual void Copy() = 0;
    // Asks "削除してよろしいですか？" first.
    virtual BOOL CanDelete() = 0;
    virtual void Delete() = 0;
    virtual BOOL CanShowProperties() = 0;
    virtual void ShowProperties() = 0;
    // Opens the selection in the browser.
    virtual BOOL CanBrowse() = 0;
    virtual void Browse() = 0;
    // The active view's drag objects become a drag source.
    virtual BOOL CanDrag() = 0;
    virtual void Drag() = 0;

    // The page-source dialog shows the fetched response headers or body of
    // the node, captioned with its check URL (or URL).
    virtual void ShowFetchedHeaders(CQbObject* node, const CCheckResult& result) = 0;
    virtual void ShowFetchedBody(CQbObject* node, const CCheckResult& result) = 0;
};
