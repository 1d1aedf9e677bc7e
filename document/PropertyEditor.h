// The node property dialog as the editing code sees it. The dialog lives in
// the views' library and implements the window operations; this face keeps
// what they share: the node being edited with its working copy (the edit
// state), and the editing controller that started the edit.
//
// The node of an edit belongs to its document, or, for a new node, to the
// edit state until the document took it. The face is a registered node
// holder for as long as it exists, so that a shown virtual folder never
// deletes the result being edited; and since a document deletes removed
// nodes on its own schedule, the node is used only after it was found in an
// open document's tree (GetEditedObject), and it is forgotten as it is
// deleted, so that a node made later at its address is never taken for it.
#pragma once

#include "model/ObjectHolder.h"
#include "model/QbObject.h"
#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <memory>

class CQbEditor;
class CSrcDlg;

// One node under edit and its working copy, which the pages read and write.
class CPropertyEditState
{
public:
    CPropertyEditState() = default;
    // Release, and the working copy goes.
    ~CPropertyEditState();
    CPropertyEditState(const CPropertyEditState&) = delete;
    CPropertyEditState& operator=(const CPropertyEditState&) = delete;

    // FALSE, changing nothing, for the existing node already under edit;
    // otherwise the previous node is released (unless it is the node taken)
    // and the node taken with a fresh working copy. A new node belongs to
    // the edit state from here.
    BOOL SetObject(CQbObject* node, BOOL isNew);
    // A new node that the document never took is deleted.
    void Release();
    // A fresh working copy of the node; none when the node is gone.
    void RenewCopy();
    // The working copy, which the caller owns from then on.
    CQbObject* TakeCopy();
    // The document took the new node: it is no longer the edit state's to
    // delete, even when an undo takes it out of the tree again.
    void SetInserted();
    // The node is being deleted: its address is never compared again.
    void ForgetNode();

    CQbObject* GetNode() const { return node; }
    CQbObject* GetCopy() const { return copy.get(); }
    BOOL IsNew() const { return isNew; }
    // The node is a new one that still belongs to the edit state.
    bool OwnsNode() const { return ownsNode; }
    // The node can be used: one of the edit state's own, or a node of an
    // open document's tree. Found by address, never followed before.
    bool IsNodeAlive() const;

private:
    CQbObject* node = nullptr;
    std::unique_ptr<CQbObject> copy;
    BOOL isNew = FALSE;
    bool ownsNode = false;
};

class CPropertyEditor
{
public:
    CPropertyEditor();
    CPropertyEditor(const CPropertyEditor&) = delete;
    CPropertyEditor& operator=(const CPropertyEditor&) = delete;

    // Caption, tabs and the current page from the working copy.
    virtual void Refresh() = 0;
    // A box with the text and OK.
    virtual void ShowMessage(const CString& text);
    // The edit state goes (a new node never inserted with it).
    virtual ~CPropertyEditor();
    // Edits the node: nothing (FALSE) for the existing node already under
    // edit; otherwise the node becomes the edited one and the dialog shows
    // (FALSE, keeping the edit state, when it cannot) and refreshes.
    virtual BOOL BeginEdit(CQbEditor* editor, CQbObject* node, BOOL isNew);
    // BeginEdit while the dialog is visible, else FALSE.
    virtual BOOL BeginEditIfVisible(CQbEditor* editor, CQbObject* node, BOOL isNew);
    // The selected page's values into the working copy; FALSE when it
    // refuses them.
    virtual BOOL ApplyCurrentPage() = 0;
    virtual BOOL IsVisible() = 0;
    // Creates the dialog window on first use and shows it.
    virtual BOOL Show() = 0;
    virtual void Close() = 0;
    virtual BOOL DestroyWindow() = 0;
    // A page-body run over the working copy.
    virtual void FetchPageBody() = 0;

    // The working copy; null without an edit state.
    CQbObject* GetObject() const;
    // The edited node when it can still be used (IsNodeAlive); null when its
    // document deleted it or closed, or without an edit state.
    CQbObject* GetEditedObject() const;
    // The page-source dialog of the stored controller's services; null when
    // there is none.
    CSrcDlg* GetSourceDialog() const;
    CQbEditor* GetEditor() const { return editor; }
    // A controller that goes away is no longer asked for anything.
    void ForgetEditor(const CQbEditor* gone);
    CPropertyEditState* GetEditState() const { return editState.get(); }

protected:
    // The window has gone: the edit state with it.
    void DeleteEditState() { editState.reset(); }

private:
    class CHolder : public CObjectHolder
    {
    public:
        explicit CHolder(const CPropertyEditor& owner)
            : owner(owner)
        {
        }
        bool HoldsObject(const CQbObject* node) const override;
        void ForgetDeleted(const CQbObjectVector& roots) override;

    private:
        const CPropertyEditor& owner;
    };

    std::unique_ptr<CPropertyEditState> editState;
    // The controller that last started an edit; not owned.
    CQbEditor* editor = nullptr;
    CHolder holder {*this};
};
