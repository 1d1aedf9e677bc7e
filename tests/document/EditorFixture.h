// The editing controller over a real document and stand-ins for what the
// windows give it: the folder tree's and the list's editable faces, the
// window's selector of the active one, the main window's services and the
// property dialog.
#pragma once

#include "checker/QbChecker.h"
#include "document/PropertyEditor.h"
#include "document/QbApp.h"
#include "document/QbColumnOwner.h"
#include "document/QbEditableSelector.h"
#include "document/QbEditor.h"
#include "document/QuibelDoc.h"
#include "document/ShellServices.h"
#include "model/ChangeStateOptions.h"
#include "model/QbVirtualFolder.h"

#include "DocumentFixture.h"
#include "checker/LogRecorder.h"

#include <memory>

inline Strings Names(const CQbObjectVector& nodes)
{
    Strings names;
    for (const CQbObject* node : nodes)
        names.push_back(NameOf(node));
    return names;
}

// A view face whose selection, focus and drop place the test sets.
class CFakeView : public CQbTreeEditable
{
public:
    explicit CFakeView(CQbDoc* document)
        : document(document)
    {
    }

    CQbDoc* GetDocument() override { return document; }
    CObjectSelection GetDropLocation() override { return dropLocation; }
    CQbObjectVector GetSelection() override { return selection; }
    CQbObject* GetFocused() override { return focused; }
    using CQbEditable::Select;
    void Select(const CQbObjectVector& nodes, BOOL) override
    {
        calls.push_back(Describe("select", nodes));
    }
    void ClearCutMark(const CQbObjectVector& nodes) override
    {
        calls.push_back(Describe("clear", nodes));
    }
    void SetCutMark(const CQbObjectVector& nodes) override
    {
        calls.push_back(Describe("mark", nodes));
    }

    CQbDoc* document;
    CQbObjectVector selection;
    CQbObject* focused = nullptr;
    CObjectSelection dropLocation;
    Strings calls;
};

// The list also owns its columns.
class CFakeListView : public CFakeView, public CQbColumnOwner
{
public:
    using CFakeView::CFakeView;
    const CQbObjectColumnComparator& GetSortComparator() override { return comparator; }
    void AutoSizeColumns() override { ++autoSized; }

    CQbObjectColumnComparator comparator {0, true};
    int autoSized = 0;
};

class CFakeSelector : public CQbEditableSelector
{
public:
    CQbEditable* GetActive() override { return active; }
    void SetActive(CQbEditable* editable) override { active = editable; }

    CQbEditable* active = nullptr;
};

// The property dialog without a window: it is "shown" unless told that it
// cannot be.
class CFakePropertyEditor : public CPropertyEditor
{
public:
    ~CFakePropertyEditor() override { DeleteEditState(); }
    void Refresh() override { ++refreshed; }
    BOOL ApplyCurrentPage() override { return TRUE; }
    BOOL IsVisible() override { return visible; }
    BOOL Show() override
    {
        visible = canShow;
        return canShow;
    }
    void Close() override { DestroyWindow(); }
    BOOL DestroyWindow() override
    {
        visible = FALSE;
        return TRUE;
    }
    void FetchPageBody() override { }

    BOOL visible = FALSE;
    BOOL canShow = TRUE;
    int refreshed = 0;
};

// A document root (A (a1, a2, a3), E, V, u) with A's favorites and u on
// addresses of their own, E an empty folder and V a virtual folder, shown
// in a window whose tree is active on A.
class EditorTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        ASSERT_TRUE(doc.OnNewDocument());
        root = Named(doc.GetRoot(), "root");
        A = AddChild(root, new CProbeFolder("A"));
        a1 = AddChild(A, new CProbeURL("a1"));
        a2 = AddChild(A, new CProbeURL("a2"));
        a3 = AddChild(A, new CProbeURL("a3"));
        E = AddChild(root, new CProbeFolder("E"));
        V = Named(AddChild(root, new CQbVirtualFolder("V")), "V");
        u = AddChild(root, new CProbeURL("u"));
        doc.InsertObjects(*root->GetChildren());
        doc.SetModifiedFlag(FALSE);
        services.propertyEditor = &properties;
        editor = std::make_unique<CQbEditor>(&tree, &list, &selector);
        editor->SetServices(&services);
        Focus(A);
    }

    void TearDown() override
    {
        editor.reset();
        DocumentTest::TearDown();
    }

public:
    // The tree is active on the folder, with nothing selected in the list.
    void Focus(CQbObject* folder)
    {
        tree.focused = folder;
        tree.selection = {folder};
        list.selection.clear();
        list.focused = nullptr;
        selector.active = &tree;
    }

    // The list is active with the nodes selected, the first focused.
    void SelectInList(const CQbObjectVector& nodes)
    {
        list.selection = nodes;
        list.focused = nodes.empty() ? nullptr : nodes.front();
        selector.active = &list;
    }

    int HistoryCount() { return doc.GetCommandManager()->GetCount(); }

    CLogRecorder log;
    CQuibelDoc doc;
    CFakeView tree {&doc};
    CFakeListView list {&doc};
    CFakeSelector selector;
    CFakePropertyEditor properties;
    CFakeServices services;
    std::unique_ptr<CQbEditor> editor;
    Strings status;
    CStatusRecorder statusRecorder {status};
    CQbObject* root = nullptr;
    CQbObject* A = nullptr;
    CQbObject* a1 = nullptr;
    CQbObject* a2 = nullptr;
    CQbObject* a3 = nullptr;
    CQbObject* E = nullptr;
    CQbObject* V = nullptr;
    CQbObject* u = nullptr;
};
