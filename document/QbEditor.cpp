// The editing commands of a document window's controller: each test and
// action of the cut/copy buffer, deleting, properties, new nodes, browsing,
// dragging and dropping, sorting, state changes and importance, over the
// window's two editable views. Starting, stopping and reporting link-check
// and page-save runs is QbEditorRuns.cpp's.
#include "document/QbEditor.h"

#include "document/DropParsers.h"
#include "document/ObjectClipboard.h"
#include "document/PropertyEditor.h"
#include "document/QbApp.h"
#include "document/QbColumnOwner.h"
#include "document/QbDDSource.h"
#include "document/QbEditableSelector.h"
#include "document/QuibelDocCore.h"
#include "foundation/AppPaths.h"
#include "foundation/QuibelConfig.h"
#include "model/ChangeStateOptions.h"
#include "model/NodeFactory.h"
#include "model/NodeLists.h"
#include "model/QbDoc.h"
#include "model/QbOperationVisitor.h"
#include "model/TreeEditing.h"
#include "platform/afx/App.h"
#include "platform/afx/FrameWnd.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/window/Wnd.h"

#include <algorithm>
#include <iterator>

namespace {

using Flag = std::int32_t CQbOperationVisitor::*;

// The flag for the node.
bool Allows(CQbObject* node, Flag flag)
{
    if (!node)
        return false;
    // The visitor sets its flags from the node it is given; the member pointer picks the one flag
    // asked for, and any nonzero value counts as allowed. A null node allows nothing.
    CQbOperationVisitor visitor;
    node->Accept(visitor);
    return visitor.*flag != 0;
}

// Whether the flag follows from the node's type and its parent alone.
bool FollowsFromPlace(Flag flag)
{
    // Only these four flags; every other flag may depend on more of the node, so AllAllow asks
    // each node for those.
    return flag == &CQbOperationVisitor::canCut || flag == &CQbOperationVisitor::canCopy
        || flag == &CQbOperationVisitor::canDelete || flag == &CQbOperationVisitor::canDrag;
}

// A list allows what every one of its nodes allows, and an empty list
// nothing. The idle pass asks this of thousands of selected siblings after
// each command: for a flag that follows from the place, a node of the type
// and parent of the one before gives the same answer unasked.
bool AllAllow(const CQbObjectVector& nodes, Flag flag)
{
    if (nodes.empty())
        return false;
    const bool byPlace = FollowsFromPlace(flag);
    CQbOperationVisitor visitor;
    const CQbObject* asked = nullptr;
    for (CQbObject* node : nodes) {
        if (!node)
            return false;
        // A skip compares with the last node actually asked, not the one just before: for siblings
        // A, B and C of one type in one parent, only A is visited. A null node anywhere still
        // fails the whole list.
        if (byPlace && asked && node->GetType() == asked->GetType()
            && node->GetParent() == asked->GetParent())
            continue;
        node->Accept(visitor);
        if (!(visitor.*flag))
            return false;
        asked = node;
    }
    return true;
}

CQbObjectVector Filter(const CQbObjectVector& nodes, Flag flag)
{
    // Keeps the allowed nodes in their order; a null node is dropped, since Allows refuses it.
    CQbObjectVector kept;
    std::copy_if(nodes.begin(), nodes.end(), std::back_inserter(kept),
        [flag](CQbObject* node) { return Allows(node, flag); });
    return kept;
}

// The high bit of the key's state, as the Shift test of the browse command
// reads it.
BOOL IsShiftDown()
{
    // GetKeyState gives the key's state as of the message being handled, not the live keyboard;
    // the high bit is set while the key is down.
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

} // namespace

CQbEditor::CQbEditor(
    CQbEditable* treeEditable, CQbEditable* listEditable, CQbEditableSelector* selector)
    : treeEditable(treeEditable)
    , listEditable(listEditable)
    , selector(selector)
{
}

CQbEditor::~CQbEditor()
{
    // Only a controller given services has runs and registrations to undo; its owned runs end
    // first, then the services and the property editor forget it.
    if (services) {
        EndOwnedRuns();
        services->ForgetEditor(this);
        if (services->propertyEditor)
            services->propertyEditor->ForgetEditor(this);
    }
}

BOOL CQbEditor::ConfirmDelete()
{
    // Any answer but Yes declines, and the deletion does not happen.
    return AfxMessageBox("削除してよろしいですか？", MB_YESNO) == IDYES;
}

void CQbEditor::StartDrag(CQbDoc* document, const CQbObjectVector& nodes)
{
    RunDragSource(document, nodes);
}

void CQbEditor::ShowObject(CQbObject* node)
{
    if (!node)
        return;
    // A node with a parent is shown as its folder in the tree and itself in the list; a parentless
    // node becomes the tree's selection and the list selection is emptied.
    if (CQbObject* parent = node->GetParent()) {
        treeEditable->Select(CQbObjectVector {parent}, TRUE);
        listEditable->Select(CQbObjectVector {node}, TRUE);
    } else {
        treeEditable->Select(CQbObjectVector {node}, TRUE);
        listEditable->Select(CQbObjectVector(), TRUE);
    }
}

BOOL CQbEditor::CanCut()
{
    return AllAllow(GetSelection(), &CQbOperationVisitor::canCut);
}

void CQbEditor::Cut()
{
    // Each action runs its own test again, so a call while the test fails does nothing.
    if (CanCut())
        CObjectClipboard::Instance().Cut(GetActiveEditable(), GetSelection());
}

BOOL CQbEditor::CanCopy()
{
    return AllAllow(GetSelection(), &CQbOperationVisitor::canCopy);
}

void CQbEditor::Copy()
{
    if (CanCopy())
        CObjectClipboard::Instance().Copy(GetActiveEditable(), GetSelection());
}

BOOL CQbEditor::CanPaste()
{
    // A null insert folder is refused by Allows; the buffer is asked last.
    return HasActiveEditable()
        && Allows(GetInsertPosition(FALSE).folder, &CQbOperationVisitor::canPasteInto)
        && CObjectClipboard::Instance().HasContent();
}

void CQbEditor::Paste()
{
    if (!CanPaste())
        return;
    CQbDoc* target = GetActiveDocument();
    if (!target)
        return;
    CObjectClipboard& buffer = CObjectClipboard::Instance();
    const CObjectSelection place = GetInsertPosition(FALSE);
    // A cut is a move out of the buffer's document, and the buffer is emptied afterwards; a copy
    // inserts fresh copies made for the target, and InsertNew deletes the ones the document
    // refused.
    if (buffer.GetMode() == CObjectClipboard::MODE_CUT) {
        // A copy: the move changes what the buffer would answer meanwhile.
        const CQbObjectVector nodes = buffer.GetObjects();
        target->Move(buffer.GetDocument(), nodes, place);
        buffer.ClearCutMark();
        buffer.Clear();
    } else if (buffer.GetMode() == CObjectClipboard::MODE_COPY) {
        InsertNew(buffer.CopyFor(target), place);
    }
}

BOOL CQbEditor::CanPasteShortcut()
{
    // Aliases are offered only for copied nodes, never for a cut.
    return CanPaste() && CObjectClipboard::Instance().GetMode() == CObjectClipboard::MODE_COPY;
}

void CQbEditor::PasteShortcut()
{
    if (CanPasteShortcut())
        InsertNew(CObjectClipboard::Instance().MakeAliases(), GetInsertPosition(FALSE));
}

BOOL CQbEditor::CanCreateShortcut()
{
    return !GetShortcutSources(GetSelection()).empty();
}

void CQbEditor::CreateShortcut()
{
    if (!CanCreateShortcut())
        return;
    // The sources are taken again after the test, from the selection as it is now; the empty check
    // covers a selection that changed between the two.
    const CQbObjectVector sources = GetShortcutSources(GetSelection());
    if (sources.empty())
        return;
    CObjectSelection place;
    // From the tree, the shortcut goes into the parent of the focused folder, with no neighbour
    // node; a focused folder without a parent gets no shortcut.
    if (GetActiveEditable() == treeEditable) {
        CQbObject* folder = treeEditable->GetFocused();
        CQbObject* parent = folder ? folder->GetParent() : nullptr;
        if (!parent)
            return;
        place = CObjectSelection(parent, nullptr);
    } else {
        place = GetInsertPosition(FALSE);
    }
    InsertNew(MakeShortcuts(sources), place);
}

BOOL CQbEditor::CanDelete()
{
    // Deleting is refused while the controller is busy or while the property dialog is shown.
    if (IsBusy())
        return FALSE;
    if (services && services->propertyEditor && services->propertyEditor->IsVisible())
        return FALSE;
    return AllAllow(GetSelection(), &CQbOperationVisitor::canDelete);
}

void CQbEditor::Delete()
{
    if (!CanDelete() || !ConfirmDelete())
        return;
    // The whole selection goes to the document's Remove in one call.
    if (CQbDoc* document = GetActiveDocument())
        document->Remove(GetSelection());
}

BOOL CQbEditor::CanPropertiesOf(CQbObject* node)
{
    // Properties need services with a property editor as well as a node that allows editing; a
    // null node allows nothing.
    return services && services->propertyEditor
        && Allows(node, &CQbOperationVisitor::canEditProperties);
}

BOOL CQbEditor::CanProperties()
{
    CQbObject* current = GetCurrentObject();
    return current && CanPropertiesOf(current);
}

void CQbEditor::Properties()
{
    if (CanProperties())
        services->propertyEditor->BeginEdit(this, GetCurrentObject(), FALSE);
}

void CQbEditor::PropertiesOf(CQbObject* node)
{
    // Unlike Properties, this never opens the dialog: it only moves an open one to the node.
    if (CanPropertiesOf(node) && services->propertyEditor->IsVisible())
        services->propertyEditor->BeginEditIfVisible(this, node, FALSE);
}

BOOL CQbEditor::CanNewObject()
{
    return services && services->propertyEditor && HasActiveEditable()
        && Allows(GetInsertPosition(FALSE).folder, &CQbOperationVisitor::canCreateInside);
}

void CQbEditor::NewObject(std::int32_t type, const CString& title, const CString& url)
{
    if (!CanNewObject())
        return;
    // A null node, for a type that makes nothing, leaves the dialog closed.
    CQbObject* node = NewObjectOfType(type, title, url, CQuibelConfig::Instance().CheckMethod);
    // From here the dialog's edit state owns the node, shown or not.
    if (node)
        services->propertyEditor->BeginEdit(this, node, TRUE);
}

BOOL CQbEditor::CanBrowse()
{
    return AllAllow(GetSelection(), &CQbOperationVisitor::canBrowse);
}

void CQbEditor::Browse()
{
    if (!CanBrowse())
        return;
    // Shift held when the command is handled is passed to the document's Browse for the whole
    // selection.
    if (CQbDoc* document = GetActiveDocument())
        document->Browse(GetSelection(), IsShiftDown());
}

BOOL CQbEditor::CanDrag()
{
    // Asks of the drag objects, which a view may answer differently from its selection.
    return AllAllow(GetDragObjects(), &CQbOperationVisitor::canDrag);
}

void CQbEditor::Drag()
{
    if (CanDrag())
        StartDrag(GetActiveDocument(), GetDragObjects());
}

BOOL CQbEditor::CanDrop(const CQbObjectVector& nodes, const CObjectSelection& place)
{
    // Only the target folder is tested here; the dropped nodes' own flags are not asked, and an
    // empty list is refused.
    return Allows(place.folder, &CQbOperationVisitor::canDropInto) && !nodes.empty();
}

void CQbEditor::Drop(
    CQbObjectVector& nodes, const CObjectSelection& place, CQbDoc* source, CQbDoc* target)
{
    if (!CanDrop(nodes, place) || !target)
        return;
    // Nodes from a known document are moved out of it; nodes with no source document are inserted
    // as new ones.
    if (source)
        target->Move(source, nodes, place);
    else
        target->Insert(nodes, place, TRUE);
}

BOOL CQbEditor::CanSortByColumn()
{
    // Sorting needs the sort-column setting and a list view that owns columns, whose comparator
    // decides the order.
    return HasActiveEditable() && CQuibelConfig::Instance().SortColumn && GetColumnOwner()
        && Allows(GetInsertPosition(FALSE).folder, &CQbOperationVisitor::canSort);
}

void CQbEditor::SortByColumn()
{
    if (!CanSortByColumn())
        return;
    if (CQbDoc* document = GetActiveDocument())
        document->Sort(GetInsertPosition(FALSE).folder, GetColumnOwner()->GetSortComparator());
}

BOOL CQbEditor::CanRefresh()
{
    return HasActiveEditable()
        && Allows(GetInsertPosition(FALSE).folder, &CQbOperationVisitor::canRefresh);
}

void CQbEditor::Refresh()
{
    if (!CanRefresh())
        return;
    if (CQbDoc* document = GetActiveDocument())
        document->NotifyRefresh(GetInsertPosition(FALSE).folder);
}

BOOL CQbEditor::CanShowLinkTarget()
{
    // The current node must allow showing its target; a null current node allows nothing.
    return Allows(GetCurrentObject(), &CQbOperationVisitor::canShowTarget);
}

void CQbEditor::ShowLinkTarget()
{
    if (CanShowLinkTarget())
        ShowObject(GetCurrentObject()->GetTarget());
}

BOOL CQbEditor::CanChangeState(const ChangeStateOptions& options)
{
    // The targets are worked out again by ChangeState, from the selection as it is then.
    return !GetStateChangeTargets(options).empty() && !IsBusy();
}

void CQbEditor::ChangeState(const ChangeStateOptions& options)
{
    if (!CanChangeState(options))
        return;
    if (CQbDoc* document = GetActiveDocument())
        document->ObjectsChanged(GetStateChangeTargets(options), options);
}

BOOL CQbEditor::CanShowNextUpdated()
{
    return HasActiveEditable() && FindNextUpdated(GetInsertPosition(FALSE));
}

void CQbEditor::ShowNextUpdated()
{
    if (!CanShowNextUpdated())
        return;
    CQbObject* node = FindNextUpdated(GetInsertPosition(FALSE));
    if (CQbDoc* document = GetActiveDocument())
        document->Browse(CQbObjectVector {node}, IsShiftDown());
    ShowObject(node);
}

void CQbEditor::AdjustColumns()
{
    if (CQbColumnOwner* owner = GetColumnOwner())
        owner->AutoSizeColumns();
}

BOOL CQbEditor::CanSetImportance(std::int32_t value)
{
    // Both range ends are allowed; the focused node, not the current one, must allow editing.
    const auto range = GetImportanceRange();
    return value >= range.first && value <= range.second
        && Allows(GetFocusedObject(), &CQbOperationVisitor::canEditProperties);
}

void CQbEditor::SetImportance(std::int32_t value)
{
    if (!CanSetImportance(value))
        return;
    CQbDoc* document = GetActiveDocument();
    if (!document)
        return;
    CQbObject* node = GetFocusedObject();
    // The document gets the node and a shallow clone that differs only in its rank, and makes the
    // change from the two.
    CQbObject* copy = node->CloneShallow();
    copy->SetRank(value);
    document->Modify(node, copy);
}

CQbEditable* CQbEditor::GetActiveEditable()
{
    // Without a selector no view is active, and every action that needs one does nothing.
    return selector ? selector->GetActive() : nullptr;
}

BOOL CQbEditor::HasActiveEditable()
{
    return GetActiveEditable() != nullptr;
}

CQbDoc* CQbEditor::GetActiveDocument()
{
    CQbEditable* editable = GetActiveEditable();
    return editable ? editable->GetDocument() : nullptr;
}

CQbObjectVector CQbEditor::GetSelection()
{
    CQbEditable* editable = GetActiveEditable();
    return editable ? editable->GetSelection() : CQbObjectVector();
}

CQbObjectVector CQbEditor::GetDragObjects()
{
    CQbEditable* editable = GetActiveEditable();
    return editable ? editable->GetDragObjects() : CQbObjectVector();
}

CQbObject* CQbEditor::GetCurrentObject()
{
    CQbEditable* editable = GetActiveEditable();
    return editable ? editable->GetCurrent() : nullptr;
}

CQbObject* CQbEditor::GetFocusedObject()
{
    CQbEditable* editable = GetActiveEditable();
    return editable ? editable->GetFocused() : nullptr;
}

BOOL CQbEditor::HasFocusedObject()
{
    return GetFocusedObject() != nullptr;
}

CQbObject* CQbEditor::GetCurrentFolder()
{
    return treeEditable->GetFocused();
}

CObjectSelection CQbEditor::GetInsertPosition(BOOL treeOnly)
{
    // The tree's focused folder is the target either way; with the list active and something
    // selected there, the list selection marks the place. Otherwise, or with treeOnly, the place
    // is the folder's first child.
    CQbObject* folder = treeEditable->GetFocused();
    if (!treeOnly && GetActiveEditable() != treeEditable) {
        const CQbObjectVector selection = listEditable->GetSelection();
        if (!selection.empty())
            return CObjectSelection(folder, selection);
    }
    return CObjectSelection(folder, GetFirstChild(folder));
}

void CQbEditor::ActivateListView()
{
    if (selector)
        selector->SetActive(listEditable);
}

void CQbEditor::ActivateTreeView()
{
    if (selector)
        selector->SetActive(treeEditable);
}

CQbObjectVector CQbEditor::GetStateChangeTargets(const ChangeStateOptions& options)
{
    // The selection is widened by the options' scope first, then only nodes that allow checking
    // are kept.
    return Filter(ExpandObjects(GetSelection(), options.scope), &CQbOperationVisitor::canCheck);
}

CQbObjectVector CQbEditor::GetShortcutSources(const CQbObjectVector& nodes)
{
    return Filter(nodes, &CQbOperationVisitor::canCreateShortcut);
}

CQbObject* CQbEditor::FindNextUpdated(const CObjectSelection& place)
{
    // A place without a folder or a first node has nothing to search from.
    CQbObject* first = place.GetFirst();
    if (!place.folder || !first)
        return nullptr;
    // The folder's descendants in order from `first` on, and past their end
    // from the start again, in one walk that stops at the answer: the
    // command's state asks this at every idle pass, of folders of any size.
    bool reached = false;
    CQbObject* beforeFirst = nullptr;
    // For descendants D1 to D5 with first = D3 and D2 and D5 in state 1: D2 is remembered as
    // beforeFirst, the walk stops at D5 and answers it. With D2 alone in state 1, the walk ends
    // empty and D2 is the answer.
    CQbObject* found = FindDescendant(place.folder, [&](CQbObject* node) {
        // The first node counts as reached itself, so it is an answer when it is in state 1.
        reached = reached || node == first;
        if (node->GetState() != 1)
            return false;
        if (!reached && !beforeFirst)
            beforeFirst = node;
        return reached;
    });
    return found ? found : beforeFirst;
}

CQbColumnOwner* CQbEditor::GetColumnOwner() const
{
    // Null when the list view does not own columns; sorting and column sizing then do nothing.
    return dynamic_cast<CQbColumnOwner*>(listEditable);
}

void CQbEditor::InsertNew(CQbObjectVector nodes, const CObjectSelection& place)
{
    CQbDoc* document = GetActiveDocument();
    // An empty list or no active document inserts nothing, and DeleteRefused then deletes every
    // node of the list.
    if (document && !nodes.empty())
        document->Insert(nodes, place, FALSE);
    DeleteRefused(nodes);
}

void DeleteRefused(const CQbObjectVector& nodes)
{
    CQbObjectVector refused;
    for (CQbObject* node : nodes) {
        // A node still without a parent after the insert was refused; a null entry is skipped.
        if (node && !node->GetParent())
            refused.push_back(node);
    }
    DeleteObjects(refused);
}

CQbEditor* GetViewEditor(CWnd* view)
{
    // Null unless the view's parent frame is an editor frame.
    auto* frame = view ? dynamic_cast<CEditorFrame*>(view->GetParentFrame()) : nullptr;
    return frame ? frame->GetEditor() : nullptr;
}

BOOL ExecuteDragDrop(CQbEditor* editor, CQbEditable* view, COleDataObject* data, DROPEFFECT effect)
{
    if (!editor || !view || !data)
        return FALSE;
    CQbDoc* target = view->GetDocument();
    CWnd* mainWindow = AfxGetMainWnd();
    // The parser is cleared before use, then asked whether it can read the data at all before it
    // parses with the drop effect.
    CQbDDParser parser(CreateDropParsers(mainWindow ? mainWindow->GetSafeHwnd() : nullptr, target));
    parser.Clear();
    if (!parser.CanParse(data))
        return FALSE;
    parser.effect = effect;
    if (!parser.Parse(data, effect))
        return FALSE;
    CQbObjectVector nodes = parser.nodes;
    CQbDoc* source = parser.sourceDocument;
    // The place is where the view says a drop at the mouse cursor would go; an unusable place is
    // refused by CanDrop.
    const CObjectSelection place = view->GetDropLocation();
    if (!editor->CanDrop(nodes, place))
        return FALSE;
    editor->Drop(nodes, place, source, target);
    // The nodes are the document's now, or, where it refused new ones,
    // still ours: the insert may have replaced some of them by aliases, so
    // the parser's list no longer names what is left.
    parser.Clear();
    // Only nodes that came without a source document were made for this drop; moved nodes belong
    // to their documents, and only refused new ones are deleted.
    if (!source)
        DeleteRefused(nodes);
    return TRUE;
}
