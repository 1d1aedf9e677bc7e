/*
 * Tests how the property dialog's edit state follows the node it edits. Starting an edit gives the
 * dialog a copy, repeating it does nothing, and a failed show keeps the edit for another try. A
 * new node handed to the dialog is deleted unless the document or its history took it. The edited
 * node is reported only while its document holds it in the tree, and a node that reuses a deleted
 * node's storage counts as a new edit. The source dialog comes from the controller that began the
 * edit. A last test checks that the interfaces keep their virtual slot positions.
 */
#include "model/ObjectHolder.h"

#include "EditorFixture.h"
#include "support/VirtualSlots.h"

#include <cstddef>

namespace {

using PropertyEditorTest = EditorTest;

TEST_F(PropertyEditorTest, EditingTheShownNodeAgainChangesNothing)
{
    // FALSE means a1 already belongs to the document; the dialog refreshes once and holds a copy,
    // not a1 itself.
    ASSERT_TRUE(properties.BeginEdit(editor.get(), a1, FALSE));
    EXPECT_EQ(properties.refreshed, 1);
    CQbObject* copy = properties.GetObject();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, a1);
    // Asking again for the node already under edit returns FALSE, keeps the same copy and does not
    // refresh.
    EXPECT_FALSE(properties.BeginEdit(editor.get(), a1, FALSE));
    EXPECT_EQ(properties.GetObject(), copy);
    EXPECT_EQ(properties.refreshed, 1);

    // While the dialog is visible, BeginEditIfVisible moves the edit to a2.
    EXPECT_TRUE(properties.BeginEditIfVisible(editor.get(), a2, FALSE));
    EXPECT_EQ(Text(properties.GetObject()->GetTitle()), "a2");
    properties.Close();
    // Once the dialog is closed, BeginEditIfVisible leaves the edit on a2.
    EXPECT_FALSE(properties.BeginEditIfVisible(editor.get(), a3, FALSE));
    EXPECT_EQ(properties.GetEditedObject(), a2);
}

TEST_F(PropertyEditorTest, ADialogThatCannotShowKeepsTheEditForTheNextTry)
{
    properties.canShow = FALSE;
    // The show fails, so BeginEdit returns FALSE, yet a1 stays the edited node and nothing is
    // refreshed.
    EXPECT_FALSE(properties.BeginEdit(editor.get(), a1, FALSE));
    EXPECT_EQ(properties.GetEditedObject(), a1);
    EXPECT_EQ(properties.refreshed, 0);
    properties.canShow = TRUE;
    // Even with showing possible, a1 still counts as under edit, so only another node starts a new
    // one.
    EXPECT_FALSE(properties.BeginEdit(editor.get(), a1, FALSE)) << "already under edit";
    EXPECT_TRUE(properties.BeginEdit(editor.get(), a2, FALSE));
}

TEST_F(PropertyEditorTest, ANewNodeTriedAgainAfterAFailedShowIsKept)
{
    auto* fresh = new CProbeURL("fresh");
    properties.canShow = FALSE;
    // TRUE hands over a new node that the edit state owns.
    EXPECT_FALSE(properties.BeginEdit(editor.get(), fresh, TRUE));
    properties.canShow = TRUE;
    ASSERT_TRUE(properties.BeginEdit(editor.get(), fresh, TRUE));
    // The second try on the same new node keeps it rather than deleting it as the edit's previous
    // node.
    EXPECT_FALSE(IsDeleted(fresh));
    ASSERT_NE(properties.GetObject(), nullptr);
    EXPECT_EQ(Text(properties.GetObject()->GetTitle()), "fresh");
    // Still the edit state's to delete once it moves on.
    ASSERT_TRUE(properties.BeginEdit(editor.get(), a1, FALSE));
    EXPECT_TRUE(IsDeleted(fresh));
}

TEST_F(PropertyEditorTest, ANewNodeIsDeletedUnlessTheDocumentTookIt)
{
    auto* never = new CProbeURL("never");
    ASSERT_TRUE(properties.BeginEdit(editor.get(), never, TRUE));
    EXPECT_EQ(properties.GetEditedObject(), never);
    ASSERT_TRUE(properties.BeginEdit(editor.get(), a1, FALSE));
    // Moving to a1 deletes never, which the document never took.
    EXPECT_TRUE(IsDeleted(never));

    // Inserted, then taken out again by an undo: the history owns it now.
    auto* taken = new CProbeURL("taken");
    ASSERT_TRUE(properties.BeginEdit(editor.get(), taken, TRUE));
    CQbObjectVector nodes {taken};
    doc.Insert(nodes, CObjectSelection(E, nullptr), FALSE);
    // SetInserted records that the document took the node; after the undo, the history keeps it.
    properties.GetEditState()->SetInserted();
    doc.GetCommandManager()->Undo();
    ASSERT_EQ(taken->GetParent(), nullptr);
    properties.Close();
    ASSERT_TRUE(properties.BeginEdit(editor.get(), a2, FALSE));
    // Moving on leaves taken alone, so the redo can put it back into E.
    EXPECT_FALSE(IsDeleted(taken));
    doc.GetCommandManager()->Redo();
    EXPECT_EQ(ChildTitles(E), Strings({"taken"}));
}

TEST_F(PropertyEditorTest, TheEditedNodeIsHeldAndUsedOnlyWhileItsDocumentHasIt)
{
    auto other = std::make_unique<CQuibelDoc>();
    ASSERT_TRUE(other->OnNewDocument());
    CQbObject* page = AddChild(other->GetRoot(), new CProbeURL("page"));
    other->InsertObjects({page});

    ASSERT_TRUE(properties.BeginEdit(editor.get(), page, FALSE));
    // The edited node is held even when it lives in another document, and only that node is held.
    EXPECT_TRUE(IsObjectHeld(page));
    EXPECT_FALSE(IsObjectHeld(a1));
    EXPECT_EQ(properties.GetEditedObject(), page);

    // Removed from the tree, the node is no longer one to change.
    other->Remove({page});
    EXPECT_EQ(properties.GetEditedObject(), nullptr);
    // An undo puts page back into the tree, and it is the edited node again.
    other->GetCommandManager()->Undo();
    EXPECT_EQ(properties.GetEditedObject(), page);

    // Destroying the document deletes page; afterwards the edit state reports no edited node,
    // while the dialog's copy remains.
    other.reset();
    EXPECT_TRUE(IsDeleted(page));
    EXPECT_EQ(properties.GetEditedObject(), nullptr);
    EXPECT_EQ(Text(properties.GetObject()->GetTitle()), "page") << "the copy is the dialog's";
    // RenewCopy finds the edited node deleted and drops the copy.
    properties.GetEditState()->RenewCopy();
    EXPECT_EQ(properties.GetObject(), nullptr) << "no copy of a deleted node";
}

// A page whose storage is handed out again once it is deleted, as the heap
// may do with the next node of its size.
class CRecycledURL : public CQbURL
{
public:
    explicit CRecycledURL(const CString& title)
        : CQbURL(title, "http://example.com/" + title)
    {
    }
    static void* operator new(std::size_t size)
    {
        // Every new returns this one buffer, aligned for any type, and delete frees nothing, so
        // each CRecycledURL is built at the same address.
        alignas(std::max_align_t) static unsigned char storage[sizeof(CRecycledURL)];
        // Fails the test if an allocation larger than the buffer is asked for.
        EXPECT_LE(size, sizeof storage);
        return storage;
    }
    static void operator delete(void*) { }
};

TEST_F(PropertyEditorTest, ANodeMadeWhereTheEditedNodeWasDeletedIsANewEdit)
{
    CQbObject* first = new CRecycledURL("first");
    CQbObjectVector nodes {first};
    doc.Insert(nodes, CObjectSelection(E, nullptr), FALSE);
    ASSERT_TRUE(properties.BeginEdit(editor.get(), first, FALSE));
    // Undone, then dropped from the history by the next edit: deleted.
    doc.GetCommandManager()->Undo();
    // Removing a3 records a new history entry, which drops the undone insert and deletes first.
    doc.Remove({a3});
    EXPECT_EQ(properties.GetEditedObject(), nullptr);

    CQbObject* second = new CRecycledURL("second");
    // second sits at first's address, yet BeginEdit must treat it as a new node and return TRUE.
    ASSERT_EQ(second, first);
    nodes = {second};
    doc.Insert(nodes, CObjectSelection(E, nullptr), FALSE);
    EXPECT_TRUE(properties.BeginEdit(editor.get(), second, FALSE));
    ASSERT_NE(properties.GetObject(), nullptr);
    EXPECT_EQ(Text(properties.GetObject()->GetTitle()), "second");
}

TEST_F(PropertyEditorTest, TheControllerThatStartedTheEditGivesTheSourceDialog)
{
    int dialogStandIn = 0;
    services.sourceDialog = reinterpret_cast<CSrcDlg*>(&dialogStandIn);
    // With no edit begun there is no controller to ask.
    EXPECT_EQ(properties.GetSourceDialog(), nullptr);
    ASSERT_TRUE(properties.BeginEdit(editor.get(), a1, FALSE));
    // The source dialog comes from the services of the editor that began the edit.
    EXPECT_EQ(properties.GetSourceDialog(), services.sourceDialog);
    // Destroying that editor clears it from the edit state, and the source dialog goes with it.
    editor.reset();
    EXPECT_EQ(properties.GetEditor(), nullptr);
    EXPECT_EQ(properties.GetSourceDialog(), nullptr);
    // Reset so the fixture's services hold no pointer to the local int once the test ends.
    services.sourceDialog = nullptr;
}

} // namespace

namespace {

TEST(EditorSlotOrderTest, TheControllerAndItsFacesKeepTheirSlots)
{
    // ExpectConsecutiveFrom checks that the listed virtual functions take consecutive slots
    // starting at the given index.
    ExpectConsecutiveFrom(
        2, {SlotOf(&CQbEditableSelector::GetActive), SlotOf(&CQbEditableSelector::SetActive)});
    ExpectConsecutiveFrom(
        2, {SlotOf(&CQbColumnOwner::GetSortComparator), SlotOf(&CQbColumnOwner::AutoSizeColumns)});
    ExpectConsecutiveFrom(
        0, {SlotOf(&CPropertyEditor::Refresh), SlotOf(&CPropertyEditor::ShowMessage)});
    // Slots 2 and 3, between ShowMessage and BeginEdit, are not checked.
    ExpectConsecutiveFrom(4,
        {SlotOf(&CPropertyEditor::BeginEdit), SlotOf(&CPropertyEditor::BeginEditIfVisible),
            SlotOf(&CPropertyEditor::ApplyCurrentPage), SlotOf(&CPropertyEditor::IsVisible),
            SlotOf(&CPropertyEditor::Show), SlotOf(&CPropertyEditor::Close),
            SlotOf(&CPropertyEditor::DestroyWindow), SlotOf(&CPropertyEditor::FetchPageBody)});
    // The face the result lists, dialogs and run listeners see comes first
    // (its destructor takes two slots); the controller's own operations
    // follow in their order.
    ExpectConsecutiveFrom(2,
        {SlotOf(&CQbEditor::GetActiveDocument), SlotOf(&CQbEditor::ActivateListView),
            SlotOf(&CQbEditor::ShowObject), SlotOf(&CQbEditor::CanCopy), SlotOf(&CQbEditor::Copy),
            SlotOf(&CQbEditor::CanDelete), SlotOf(&CQbEditor::Delete),
            SlotOf(&CQbEditor::CanShowProperties), SlotOf(&CQbEditor::ShowProperties),
            SlotOf(&CQbEditor::CanBrowse), SlotOf(&CQbEditor::Browse), SlotOf(&CQbEditor::CanDrag),
            SlotOf(&CQbEditor::Drag), SlotOf(&CQbEditor::ShowFetchedHeaders),
            SlotOf(&CQbEditor::ShowFetchedBody)});
    // The controller's own operations continue at slot 17, right after ShowFetchedBody at 16.
    ExpectConsecutiveFrom(17,
        {SlotOf(&CQbEditor::ConfirmDelete), SlotOf(&CQbEditor::StartDrag),
            SlotOf(&CQbEditor::CanCut), SlotOf(&CQbEditor::Cut), SlotOf(&CQbEditor::CanPaste),
            SlotOf(&CQbEditor::Paste), SlotOf(&CQbEditor::CanPasteShortcut),
            SlotOf(&CQbEditor::PasteShortcut), SlotOf(&CQbEditor::CanCreateShortcut),
            SlotOf(&CQbEditor::CreateShortcut), SlotOf(&CQbEditor::CanPropertiesOf),
            SlotOf(&CQbEditor::CanProperties), SlotOf(&CQbEditor::Properties),
            SlotOf(&CQbEditor::PropertiesOf), SlotOf(&CQbEditor::CanNewObject),
            SlotOf(&CQbEditor::NewObject), SlotOf(&CQbEditor::CanDrop), SlotOf(&CQbEditor::Drop),
            SlotOf(&CQbEditor::CanSortByColumn), SlotOf(&CQbEditor::SortByColumn),
            SlotOf(&CQbEditor::CanRefresh), SlotOf(&CQbEditor::Refresh),
            SlotOf(&CQbEditor::CanShowLinkTarget), SlotOf(&CQbEditor::ShowLinkTarget),
            SlotOf(&CQbEditor::CanStartCheck), SlotOf(&CQbEditor::StartCheck),
            SlotOf(&CQbEditor::ShowHeaders), SlotOf(&CQbEditor::ShowBody),
            SlotOf(&CQbEditor::CanSavePages), SlotOf(&CQbEditor::SavePages),
            SlotOf(&CQbEditor::CanStop), SlotOf(&CQbEditor::Stop), SlotOf(&CQbEditor::IsBusy),
            SlotOf(&CQbEditor::CanChangeState), SlotOf(&CQbEditor::ChangeState),
            SlotOf(&CQbEditor::CanShowNextUpdated), SlotOf(&CQbEditor::ShowNextUpdated),
            SlotOf(&CQbEditor::AdjustColumns), SlotOf(&CQbEditor::GetChecker),
            SlotOf(&CQbEditor::GetDownloader), SlotOf(&CQbEditor::CanSetImportance),
            SlotOf(&CQbEditor::SetImportance)});
}

} // namespace
