// Which of a document window's two editable views (the folder tree, the
// list) commands act on: the one that has the focus. The document window
// implements it.
#pragma once

class CQbEditable;

class CQbEditableSelector
{
public:
    virtual ~CQbEditableSelector() = default;
    // Null while neither view is active.
    virtual CQbEditable* GetActive() = 0;
    virtual void SetActive(CQbEditable* editable) = 0;
};
