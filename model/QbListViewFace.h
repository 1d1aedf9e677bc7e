// What the model asks of the list of a folder's entries: the document it
// shows. The list view implements it.
#pragma once

class CQbDoc;

class CQbListViewFace
{
public:
    virtual ~CQbListViewFace() = default;
    // Null while the view shows no document.
    virtual CQbDoc* GetQbDoc() const = 0;
};
