/*
 * Tracks the node under edit for the property dialog. SetObject releases an earlier new node that
 * no document took, takes the new node and clones a shallow working copy. BeginEdit then shows the
 * dialog and refreshes it. The editor's holder reports the edited node as held, and it forgets
 * that node when the node or one of its ancestors is deleted.
 */
#include "document/PropertyEditor.h"

#include "document/QbApp.h"
#include "document/QbEditor.h"
#include "model/NodeLists.h"
#include "model/OpenDocuments.h"
#include "model/TreeEditing.h"
#include "platform/dialogs/MessageBox.h"

CPropertyEditState::~CPropertyEditState()
{
    Release();
}

BOOL CPropertyEditState::SetObject(CQbObject* newNode, BOOL newIsNew)
{
    // Only an existing node that is already under edit stops here; when the current edit is of a
    // new node, the same node passes again, so a dialog that failed to show can be retried.
    if (newNode == node && !isNew)
        return FALSE;
    // The new node already under edit (a dialog that could not show is
    // tried again) is kept, and stays the edit state's: releasing it first
    // would delete the node about to be edited.
    if (newNode != node) {
        Release();
        node = newNode;
        ownsNode = newIsNew && newNode;
    }
    isNew = newIsNew;
    RenewCopy();
    return TRUE;
}

void CPropertyEditState::Release()
{
    // Only a new node without a parent is deleted; once it sits in a tree, the tree holds it.
    if (ownsNode && node && !node->GetParent())
        DeleteObjects(CQbObjectVector {node});
    node = nullptr;
    ownsNode = false;
}

void CPropertyEditState::RenewCopy()
{
    // Without a live node the copy is emptied rather than cloned, so a deleted node is never
    // followed.
    copy.reset(IsNodeAlive() ? node->CloneShallow() : nullptr);
}

CQbObject* CPropertyEditState::TakeCopy()
{
    return copy.release();
}

void CPropertyEditState::SetInserted()
{
    ownsNode = false;
}

void CPropertyEditState::ForgetNode()
{
    node = nullptr;
    ownsNode = false;
}

bool CPropertyEditState::IsNodeAlive() const
{
    // The edit state's own new node is alive without a search; any other node is first looked up
    // by address among the open documents.
    return node && (ownsNode || IsOpenDocumentNode(node));
}

CPropertyEditor::CPropertyEditor()
{
    AddObjectHolder(&holder);
}

CPropertyEditor::~CPropertyEditor()
{
    RemoveObjectHolder(&holder);
}

void CPropertyEditor::ShowMessage(const CString& text)
{
    AfxMessageBox(text, MB_OK);
}

BOOL CPropertyEditor::BeginEdit(CQbEditor* newEditor, CQbObject* node, BOOL isNew)
{
    if (!editState)
        editState = std::make_unique<CPropertyEditState>();
    if (!editState->SetObject(node, isNew))
        return FALSE;
    // A dialog that fails to show or to stay visible is destroyed, but SetObject has already taken
    // the node, so a later call can retry it.
    if (!Show() || !IsVisible()) {
        DestroyWindow();
        return FALSE;
    }
    editor = newEditor;
    Refresh();
    return TRUE;
}

BOOL CPropertyEditor::BeginEditIfVisible(CQbEditor* newEditor, CQbObject* node, BOOL isNew)
{
    return IsVisible() ? BeginEdit(newEditor, node, isNew) : FALSE;
}

CQbObject* CPropertyEditor::GetObject() const
{
    return editState ? editState->GetCopy() : nullptr;
}

CQbObject* CPropertyEditor::GetEditedObject() const
{
    return editState && editState->IsNodeAlive() ? editState->GetNode() : nullptr;
}

CSrcDlg* CPropertyEditor::GetSourceDialog() const
{
    CQbApp* services = editor ? editor->GetServices() : nullptr;
    return services ? services->sourceDialog : nullptr;
}

void CPropertyEditor::ForgetEditor(const CQbEditor* gone)
{
    if (editor == gone)
        editor = nullptr;
}

bool CPropertyEditor::CHolder::HoldsObject(const CQbObject* node) const
{
    const CPropertyEditState* state = owner.GetEditState();
    return state && node && state->GetNode() == node;
}

void CPropertyEditor::CHolder::ForgetDeleted(const CQbObjectVector& roots)
{
    CPropertyEditState* state = owner.GetEditState();
    const CQbObject* node = state ? state->GetNode() : nullptr;
    if (!node)
        return;
    bool deleted = false;
    ForEachWithDescendants(roots, [&](CQbObject* gone) { deleted = deleted || gone == node; });
    if (deleted)
        state->ForgetNode();
}
