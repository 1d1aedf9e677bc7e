// The folder picker ("フォルダの選択"): the folders of one document in a
// tree, the path of the one under the cursor above it. The search dialog
// picks its search root with it.
#pragma once

#include "document/TreeListener.h"
#include "platform/afx/Dialog.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/TreeCtrl.h"
#include "ui/TreeHelper.h"

#include <QPointer>

class QLineEdit;

constexpr int IDC_LOCATION_PATH = 1018;
constexpr int IDC_LOCATION_TREE = 1114;

// The folders of the document of one node; tells its listeners of the
// folder selected.
class CLocationTreeCtrl : public CTreeCtrl,
                          public CTreeListenerSubject<CQbObject>,
                          public CQbTreeHelper
{
public:
    CLocationTreeCtrl();
    ~CLocationTreeCtrl() override;

    CTreeCtrl& GetTreeCtrl() override { return *this; }
    // Virtual folders show search results, no place to pick: only nodes
    // with a child list that are no virtual folder get items.
    BOOL IsTreeNode(const CQbObject* node) const override;

    // Fills the items from the document root of the node and selects the
    // node's item when it is a folder that has one (else nothing).
    void Fill(CQbObject* node);
    CQbObject* GetNode() const { return m_node; }

protected:
    void OnSelChanged(const NMTREEVIEW& change) override;

private:
    CQbObject* m_node = nullptr;
    CImageList m_images;
};

class CLocationDlg : public CDialog, public CTreeListener<CQbObject>
{
public:
    CLocationDlg(CQbObject* start, CWnd* parent);
    ~CLocationDlg() override;

    // The start node, or the folder last selected in the tree; the caller
    // uses it after IDOK.
    CQbObject* GetChosenNode() const { return m_chosen; }
    CLocationTreeCtrl* GetTree() const { return m_tree; }

    BOOL OnInitDialog() override;
    void OnFolderSelected(CQbObject* folder) override;

private:
    void ShowPath();

    CQbObject* m_chosen;
    QPointer<CLocationTreeCtrl> m_tree;
    QPointer<QLineEdit> m_path;
};
