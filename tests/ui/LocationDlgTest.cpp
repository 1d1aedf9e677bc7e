// The folder picker: the folders of the start node's document without
// virtual folders, the path that follows the selection, and what OK and
// Cancel leave the caller.
#include "ui/LocationDlg.h"
#include "model/QbFolder.h"
#include "model/QbURL.h"
#include "model/QbVirtualFolder.h"
#include "platform/text/QtText.h"
#include "support/DialogScript.h"
#include "support/Mnemonics.h"

#include "UiFixture.h"

#include <QLineEdit>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// "(none)" is returned when the path box is missing or is not a QLineEdit, so that case shows up
// as a text mismatch instead of a null dereference.
std::string Path(CDialog& dialog)
{
    auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_LOCATION_PATH));
    return edit ? FromQString(edit->text()).GetString() : "(none)";
}

// The item texts in tree order, each indented by its depth.
void Walk(CTreeCtrl& tree, HTREEITEM item, const std::string& indent, Strings& out)
{
    // Visits siblings in order and recurses into each item's first child with one more space, so
    // depth shows as leading spaces, as in " A" and "  A1".
    for (; item; item = tree.GetNextSiblingItem(item)) {
        out.push_back(indent + tree.GetItemText(item).GetString());
        Walk(tree, tree.GetChildItem(item), indent + " ", out);
    }
}

// root (A (a, A1), V (v, VF), u)
class LocationDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testui::RegisterResourcesOnce();
        A = Add(&root, new CQbFolder("A"));
        a = Add(A, new CQbURL("a", "http://a.example/"));
        A1 = Add(A, new CQbFolder("A1"));
        // V is a virtual folder holding a URL and the folder VF, which lets the tests check that
        // its contents are left out too.
        V = Add(&root, new CQbVirtualFolder("V"));
        Add(V, new CQbURL("v", "http://v.example/"));
        Add(V, new CQbFolder("VF"));
        Add(&root, new CQbURL("u", "http://u.example/"));
    }
    void TearDown() override { DeleteDescendants(&root); }

    static CQbObject* Add(CQbObject* folder, CQbObject* node)
    {
        folder->InsertChild(node, nullptr);
        return node;
    }

    CQbFolder root {"root"};
    CQbObject* A = nullptr;
    CQbObject* a = nullptr;
    CQbObject* A1 = nullptr;
    CQbObject* V = nullptr;
};

TEST_F(LocationDialogTest, ShowsTheFoldersAndFollowsTheSelection)
{
    CDialogScript script;
    script.Answer([&](CDialog& dialog) {
        CLocationTreeCtrl* tree = static_cast<CLocationDlg&>(dialog).GetTree();
        Strings items;
        Walk(*tree, tree->GetRootItem(), "", items);
        // Only folders appear: the URLs a and u are missing, and so is V together with everything
        // inside it, including the folder VF.
        EXPECT_EQ(items, (Strings {"root", " A", "  A1"}));
        EXPECT_EQ(tree->GetSelectedItem(), tree->FindItem(A));
        // The root is expanded so that the start folder A is shown and selected, and the path box
        // shows A's path.
        EXPECT_TRUE(tree->GetItemState(tree->FindItem(&root), TVIS_EXPANDED) & TVIS_EXPANDED);
        EXPECT_EQ(Path(dialog), "root/A");
        tree->SelectItem(tree->FindItem(A1));
        EXPECT_EQ(Path(dialog), "root/A/A1");
        // "フォルダ(&N):" stands for the path box.
        EXPECT_EQ(testui::LabelsWithoutTheirControl(dialog).join('|').toStdString(), "");
        return IDOK;
    });
    CLocationDlg dialog(A, nullptr);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // OK hands back the node selected last, A1, not the start node.
    EXPECT_EQ(dialog.GetChosenNode(), A1);

    // Cancel: the caller keeps what it had.
    script.Answer([&](CDialog& picker) {
        CLocationTreeCtrl* tree = static_cast<CLocationDlg&>(picker).GetTree();
        tree->SelectItem(tree->FindItem(&root));
        return IDCANCEL;
    });
    CLocationDlg cancelled(A, nullptr);
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
}

TEST_F(LocationDialogTest, AStartWithoutItemIsKeptAndSelectsNothing)
{
    struct Case
    {
        CQbObject* start;
        const char* path;
    };
    // Neither the URL a nor the virtual folder V has a tree item. So nothing is selected, yet the
    // path box still shows the start's path, and OK returns the start node unchanged.
    const Case cases[] = {{a, "root/A/a"}, {V, "root/V"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CDialogScript script;
        script.Answer([&](CDialog& dialog) {
            CLocationTreeCtrl* tree = static_cast<CLocationDlg&>(dialog).GetTree();
            EXPECT_NE(tree->GetRootItem(), nullptr);
            EXPECT_EQ(tree->GetSelectedItem(), nullptr);
            EXPECT_EQ(Path(dialog), c.path);
            return IDOK;
        });
        CLocationDlg dialog(c.start, nullptr);
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.GetChosenNode(), c.start);
    }
}

} // namespace
