/*
 * Checks the virtual slot numbers of the command, listener, editable-view and listener-subject
 * classes. Each ExpectConsecutiveFrom call gives a starting index and a list of SlotOf results in
 * declaration order. Adding, removing or reordering a virtual member in any of these classes
 * shifts the later entries and fails a check.
 */
#include "document/CompoundCommands.h"
#include "document/DocumentCommands.h"
#include "document/DocumentListener.h"
#include "document/QbEditable.h"
#include "document/ZqCommandManager.h"

#include "support/VirtualSlots.h"

#include <gtest/gtest.h>

namespace {

TEST(SlotOrderTest, CommandOperationsKeepTheirSlots)
{
    // Sixteen members from three classes form one run from index 2 to 17. By this count, GetName
    // ends the CCommand part at 12, CMacroCommand's members take 13 to 15, and CZqCommandManager's
    // take 16 and 17.
    ExpectConsecutiveFrom(2,
        {SlotOf(&CCommand::Add), SlotOf(&CCommand::CanExecute), SlotOf(&CCommand::Execute),
            SlotOf(&CCommand::CanUndo), SlotOf(&CCommand::Undo), SlotOf(&CCommand::CanRedo),
            SlotOf(&CCommand::Redo), SlotOf(&CCommand::Invalidate), SlotOf(&CCommand::Absorbs),
            SlotOf(&CCommand::IsSignificant), SlotOf(&CCommand::GetName),
            SlotOf(&CMacroCommand::DeleteCommand), SlotOf(&CMacroCommand::Close),
            SlotOf(&CMacroCommand::IsOpen), SlotOf(&CZqCommandManager::RedoThrough),
            SlotOf(&CZqCommandManager::UndoThrough)});
    // Starting at 13 puts GetCommandName directly after GetName at 12. It takes the same index as
    // CMacroCommand::DeleteCommand in the first list, and GetFolder lands on 15.
    ExpectConsecutiveFrom(13,
        {SlotOf(&CQbCommand::GetCommandName), SlotOf(&CQbCommand::HasObject),
            SlotOf(&CSortCommand::GetFolder)});
    // The nine hooks run from 15 to 23 in the order before, during and after for execute, undo and
    // redo.
    ExpectConsecutiveFrom(15,
        {SlotOf(&CCompoundCommand::OnBeforeExecute), SlotOf(&CCompoundCommand::OnExecute),
            SlotOf(&CCompoundCommand::OnAfterExecute), SlotOf(&CCompoundCommand::OnBeforeUndo),
            SlotOf(&CCompoundCommand::OnUndo), SlotOf(&CCompoundCommand::OnAfterUndo),
            SlotOf(&CCompoundCommand::OnBeforeRedo), SlotOf(&CCompoundCommand::OnRedo),
            SlotOf(&CCompoundCommand::OnAfterRedo)});
}

TEST(SlotOrderTest, ViewFacesKeepTheirSlots)
{
    ExpectConsecutiveFrom(2,
        {SlotOf(&CDocumentListener::OnObjectsRemoved),
            SlotOf(&CDocumentListener::OnObjectsInserted),
            SlotOf(&CDocumentListener::OnObjectsMoved), SlotOf(&CDocumentListener::OnObjectChanged),
            SlotOf(&CDocumentListener::OnFolderSorted),
            SlotOf(&CDocumentListener::OnFolderUpdated)});
    using SelectList = void (CQbEditable::*)(const CQbObjectVector&, BOOL);
    using SelectOne = void (CQbEditable::*)(CQbObject*, BOOL);
    // The two Select overloads need the casts to pick one member each. The list overload is
    // expected one slot before the single-object overload.
    ExpectConsecutiveFrom(2,
        {SlotOf(&CQbEditable::GetDocument), SlotOf(&CQbEditable::GetDropLocation),
            SlotOf(&CQbEditable::GetSelection), SlotOf(&CQbEditable::GetFocused),
            SlotOf(&CQbEditable::GetCurrent), SlotOf(static_cast<SelectList>(&CQbEditable::Select)),
            SlotOf(static_cast<SelectOne>(&CQbEditable::Select)),
            SlotOf(&CQbEditable::GetDragObjects), SlotOf(&CQbEditable::ClearCutMark),
            SlotOf(&CQbEditable::SetCutMark)});
    using Subject = CTreeListenerSubject<CQbObject>;
    // The subject template is checked as instantiated for CQbObject, the same instantiation the
    // document code uses.
    ExpectConsecutiveFrom(2,
        {SlotOf(&Subject::Notify), SlotOf(&Subject::AddListener), SlotOf(&Subject::RemoveListener),
            SlotOf(&Subject::GetListenerCount)});
}

} // namespace
