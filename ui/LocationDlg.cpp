/*
 * Shows the folders of a node's document in a tree and reports the folder the user selects to the
 * picker dialog. The dialog keeps that folder as its choice and shows its path in a read-only
 * line. OnInitDialog builds the widgets, fills the tree from the start node and only then starts
 * listening, so only later selections change the choice.
 */
#include "ui/LocationDlg.h"

#include "foundation/AppPaths.h"
#include "model/QbVirtualFolder.h"
#include "platform/text/QtText.h"
#include "platform/ui/WindowClasses.h"
#include "resources/Resource.h"
#include "ui/ObjectImageList.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CLocationTreeCtrl::CLocationTreeCtrl() = default;

CLocationTreeCtrl::~CLocationTreeCtrl()
{
    // Fill hands m_images to the control, so it is taken off here before the member goes.
    SetImageList(nullptr, TVSIL_NORMAL);
}

BOOL CLocationTreeCtrl::IsTreeNode(const CQbObject* node) const
{
    return CQbTreeHelper::IsTreeNode(node) && !dynamic_cast<const CQbVirtualFolder*>(node);
}

void CLocationTreeCtrl::Fill(CQbObject* node)
{
    m_node = node;
    ModifyStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
    ClearItems();
    CQbObject* root = node;
    while (root && root->GetParent())
        root = root->GetParent();
    // A null node, or a node with no parent and no child list, leaves the tree without items.
    if (root == node && (!node || !node->GetChildren()))
        root = nullptr;
    if (root)
        InsertFolderItem(TVI_ROOT, TVI_LAST, root);

    if (!m_images.IsCreated())
        CreateObjectImageList(m_images, GetObjectBitmapIDs(), GetOverlayBitmapIDs());
    SetImageList(&m_images, TVSIL_NORMAL);
    if (HTREEITEM rootItem = FindItem(root))
        Expand(rootItem, TVE_EXPAND);
    if (node && node->GetChildren())
        SelectItem(FindItem(node));
}

void CLocationTreeCtrl::OnSelChanged(const NMTREEVIEW& change)
{
    // A selection cleared to no item tells nobody; otherwise the item's data is passed on as the
    // node.
    if (change.itemNew.hItem)
        Notify(reinterpret_cast<CQbObject*>(GetItemData(change.itemNew.hItem)));
}

CLocationDlg::CLocationDlg(CQbObject* start, CWnd* parent)
    : CDialog(IDD_FOLDER_PICKER, parent)
    , m_chosen(start)
{
}

CLocationDlg::~CLocationDlg()
{
    // The QPointer is null once the tree widget has been deleted, and then there is nothing to
    // remove.
    if (m_tree)
        m_tree->RemoveListener(this);
}

BOOL CLocationDlg::OnInitDialog()
{
    setWindowTitle(ToQString("フォルダの選択"));
    resize(320, 400);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(ToQString("フォルダ(&N):"), this);
    layout->addWidget(label);
    m_path = new QLineEdit(this);
    m_path->setReadOnly(true);
    ::SetDlgCtrlID(m_path, IDC_LOCATION_PATH);
    label->setBuddy(m_path);
    layout->addWidget(m_path);
    m_tree = new CLocationTreeCtrl;
    RECT place {0, 0, 300, 300};
    // A tree that cannot be made fails the dialog before the path is shown or the tree is filled.
    if (!m_tree->Create(WS_VISIBLE, place, this, IDC_LOCATION_TREE))
        return FALSE;
    layout->addWidget(m_tree, 1);
    AddOkCancelRow(layout);

    ShowPath();
    m_tree->Fill(m_chosen);
    // Added after Fill, so a selection that Fill makes does not reach OnFolderSelected and
    // m_chosen stays the start node.
    m_tree->AddListener(this);
    return TRUE;
}

void CLocationDlg::OnFolderSelected(CQbObject* folder)
{
    m_chosen = folder;
    ShowPath();
}

void CLocationDlg::ShowPath()
{
    // Before OnInitDialog there is no line and nothing happens; a null choice empties the line.
    if (m_path)
        m_path->setText(m_chosen ? ToQString(m_chosen->GetPathString(true)) : QString());
}
