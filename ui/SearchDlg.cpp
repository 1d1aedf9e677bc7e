/*
 * Runs the modeless search dialog: Open binds the result list to an editor, listens to the
 * editor's active document and sets the search root to its current folder. OnInitDialog seeds
 * m_searcher from the configuration and builds the widgets. The category tree switches the check
 * list among its three categories, with StoreSettings saving the marks of the one shown before
 * FillSettings refills it. Each of the three searches runs PrepareSearch and puts the returned
 * nodes into the flat list. OnCancel hides the window and later destroys it, and WM_DESTROY leads
 * to OnDestroy, which writes settings, size and column widths back and lets go of the document and
 * root.
 */
#include "ui/SearchDlg.h"

#include "document/QbEditor.h"
#include "document/QuibelDocCore.h"
#include "foundation/ConfigDefaults.h"
#include "foundation/DefaultSearchStates.h"
#include "foundation/QuibelConfig.h"
#include "model/ColumnIDs.h"
#include "platform/afx/Accelerators.h"
#include "platform/text/QtText.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WindowClasses.h"
#include "platform/window/WaitCursor.h"
#include "resources/Resource.h"
#include "ui/ColumnManager.h"
#include "ui/DesignSizes.h"
#include "ui/HistoryCombo.h"
#include "ui/LocationDlg.h"
#include "ui/QbFlatList.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

// The category tree tells the dialog of the category selected.
class CSearchCategoryTree : public CTreeCtrl
{
public:
    // Set by the dialog; called with the text of the newly selected item.
    std::function<void(const CString&)> selected;

protected:
    void OnSelChanged(const NMTREEVIEW& change) override
    {
        // A change to no item, such as a cleared selection, calls nothing.
        if (selected && change.itemNew.hItem)
            selected(GetItemText(change.itemNew.hItem));
    }
};

namespace {

// kSettingTexts holds these three category texts first, so option n is at kCategoryCount + n.
constexpr int kCategoryCount = 3;
// The rows the result list shows when the dialog opens at its first size.
constexpr int kFirstRows = 10;
constexpr int kOptionCount = 5;
const char* const kGeneral = "検索設定全般";
const char* const kColumns = "検索する項目";
const char* const kStates = "検索するアイコン";

// A text is one of the option texts: its option id, or -1.
int OptionIdOf(const CString& text)
{
    // Compares against the option texts only, e.g. "正規表現" at index 7 gives option 4; a category
    // text gives -1.
    for (int option = 0; option < kOptionCount; ++option) {
        if (text == CSearchDlg::kSettingTexts[kCategoryCount + option])
            return option;
    }
    return -1;
}

bool Contains(const std::vector<int>& values, int value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace

const char* const CSearchDlg::kSettingTexts[8] = {kGeneral, kColumns, kStates, "サブフォルダを探す",
    "ショートカットを探す", "保存したWebページを探す", "大文字小文字を区別する", "正規表現"};

// Drops every Enter entry without Alt and keeps the rest in order, Alt+Enter included.
std::vector<ACCEL> ResultListAccelerators(const std::vector<ACCEL>& table)
{
    std::vector<ACCEL> kept;
    for (const ACCEL& entry : table) {
        if (entry.key == VK_RETURN && !(entry.fVirt & FALT))
            continue;
        kept.push_back(entry);
    }
    return kept;
}

CSearchDlg::CSearchDlg(CWnd* parent)
    : CDialog(IDD_SEARCH, parent)
    , CModelessDlgHelper(IDD_SEARCH, parent)
{
    // The two search buttons and the "..." button reach these through their command ids.
    AddCommand(IDC_SEARCH_DUPLICATES, [this] { FindDuplicates(); });
    AddCommand(IDC_SEARCH_BROKEN_LINKS, [this] { FindBrokenLinks(); });
    AddCommand(IDC_SEARCH_CHOOSE_LOCATION, [this] { ChooseSearchRoot(); });
}

CSearchDlg::~CSearchDlg()
{
    // Only this class sees its own WM_DESTROY.
    DestroyDialogWindow();
}

CTreeCtrl* CSearchDlg::GetCategoryTree() const
{
    return m_categories;
}

CQbFlatList* CSearchDlg::GetList() const
{
    return m_list;
}

CHistoryCombo* CSearchDlg::GetTextBox() const
{
    return m_text;
}

CCheckListBox* CSearchDlg::GetSettingList() const
{
    return m_settings;
}

QLineEdit* CSearchDlg::GetLocationBox() const
{
    return m_location;
}

CQbEditorFace* CSearchDlg::GetEditor() const
{
    return m_list ? m_list->GetEditor() : nullptr;
}

void CSearchDlg::ListenTo(CQuibelDocCore* document)
{
    // Registering the same document twice is avoided; a new one first unregisters the old.
    if (document == m_document)
        return;
    if (m_document)
        m_document->RemoveDocumentListener(this);
    m_document = document;
    if (m_document)
        m_document->AddDocumentListener(this);
}

void CSearchDlg::Open(CQbEditor* editor)
{
    // Nothing is bound when the window cannot be shown or has no result list.
    if (!editor || !Show() || !m_list)
        return;
    m_list->SetEditor(editor);
    // An active document that is not a CQuibelDocCore gives null, which stops listening
    // altogether.
    ListenTo(dynamic_cast<CQuibelDocCore*>(editor->GetActiveDocument()));
    SetSearchRoot(editor->GetCurrentFolder());
}

void CSearchDlg::SetSearchRoot(CQbObject* node)
{
    m_searcher.location = node;
    if (m_location)
        m_location->setText(node ? ToQString(node->GetPathString(true)) : QString());
}

BOOL CSearchDlg::OnInitDialog()
{
    CQuibelConfig& config = CQuibelConfig::Instance();
    // UpdateOptionFlags derives the searcher's flags from optionIds and must follow every change
    // to them, as it does in StoreSettings.
    m_searcher.columnIds = config.SearchTargetColumnIDs;
    m_searcher.states = config.SearchStates;
    m_searcher.optionIds = config.SearchOptions;
    m_searcher.UpdateOptionFlags();
    // An empty category makes the first StoreSettings, on the tree's first selection, store
    // nothing.
    m_category.Empty();

    setWindowTitle(ToQString("検索"));
    setSizeGripEnabled(true);
    resize(560, 480);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* fields = new QGridLayout;
    top->addLayout(fields, 1);
    layout->addLayout(top);

    auto* textLabel = new QLabel(ToQString("検索する文字列(&N):"), this);
    ::SetDlgCtrlID(textLabel, 1106);
    fields->addWidget(textLabel, 0, 0);
    m_text = new CHistoryCombo(FALSE);
    RECT place {0, 0, 300, 24};
    m_text->Create(WS_VISIBLE | CBS_DROPDOWN | CBS_AUTOHSCROLL, place, this, IDC_SEARCH_TEXT);
    textLabel->setBuddy(m_text);
    fields->addWidget(m_text, 0, 1, 1, 2);

    auto* locationLabel = new QLabel(ToQString("検索する場所(&O):"), this);
    ::SetDlgCtrlID(locationLabel, 1107);
    fields->addWidget(locationLabel, 1, 0);
    m_location = new QLineEdit(this);
    m_location->setReadOnly(true);
    ::SetDlgCtrlID(m_location, IDC_SEARCH_LOCATION);
    locationLabel->setBuddy(m_location);
    fields->addWidget(m_location, 1, 1);
    auto* choose = new QPushButton(ToQString("..."), this);
    choose->setAutoDefault(false);
    ConnectCommandButton(choose, IDC_SEARCH_CHOOSE_LOCATION);
    fields->addWidget(choose, 1, 2);

    // The tree keeps its size; the check list takes the width.
    m_categories = new CSearchCategoryTree;
    m_categories->Create(WS_VISIBLE, RECT {0, 0, 140, 110}, this, IDC_SEARCH_CATEGORIES);
    m_categories->setFixedSize(140, 110);
    fields->addWidget(m_categories, 2, 0);
    m_settings = new CCheckListBox;
    m_settings->Create(WS_VISIBLE, RECT {0, 0, 300, 110}, this, IDC_SEARCH_SETTINGS);
    m_settings->setFixedHeight(110);
    fields->addWidget(m_settings, 2, 1, 1, 2);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QVBoxLayout;
    const std::pair<int, const char*> buttonTexts[]
        = {{IDOK, "検索(&F)"}, {IDC_SEARCH_DUPLICATES, "重複チェック(&D)"},
            {IDC_SEARCH_BROKEN_LINKS, "リンク切れ(&L)"}, {IDCANCEL, "閉じる"}};
    for (const auto& [id, text] : buttonTexts) {
        auto* button = new QPushButton(ToQString(text), this);
        button->setAutoDefault(false);
        // Only the search button is default, so Enter in the fields searches; no button takes over
        // as default on focus.
        button->setDefault(id == IDOK);
        ConnectCommandButton(button, id);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    top->addLayout(buttons);

    m_list = new CQbFlatList;
    m_list->Create(WS_VISIBLE | LVS_REPORT, RECT {0, 0, 520, 240}, this, IDC_SEARCH_RESULT);
    layout->addWidget(m_list, 1);

    // The main window's keys reach the dialog's command route while the
    // result list has the focus; plain Enter stays the dialog's.
    std::vector<ACCEL> keys;
    if (FindAcceleratorResource(AfxGetResourceHandle(), IDR_MAINFRAME, keys)) {
        InstallAccelerators(m_list, ResultListAccelerators(keys), [this](UINT command) {
            // High word 1 marks the command as coming from an accelerator, as with Win32
            // WM_COMMAND.
            SendMessage(WM_COMMAND, MAKELONG(static_cast<WORD>(command), 1), 0);
        });
        for (QAction* action : m_list->actions())
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }

    // The callback is set before the items go in, so the selection of the first item can already
    // reach OnCategorySelected.
    m_categories->selected = [this](const CString& category) { OnCategorySelected(category); };
    HTREEITEM first = nullptr;
    for (int category = 0; category < kCategoryCount; ++category) {
        HTREEITEM item = m_categories->InsertItem(kSettingTexts[category]);
        if (!first)
            first = item;
    }
    m_categories->SelectItem(first);

    m_text->SetWindowText(m_searcher.keyword);
    // A stored last word, when not empty, replaces the searcher's keyword in the box.
    const CString last = m_text->LoadHistory("SearchHistory", "Word");
    if (!last.IsEmpty())
        m_text->SetWindowText(last);

    // The size the settings start with is the design's: scaled to the font,
    // and the result list shows ten rows. A size the user left is used as
    // it is.
    const CRect stored = config.SearchWindow;
    // A stored size counts as the user's when both sides are at least 1 and it differs from a
    // fresh configuration's; one equal to that default is the design size and gets scaled.
    const bool userSize
        = stored.Width() >= 1 && stored.Height() >= 1 && stored != CQuibelConfig().SearchWindow;
    if (userSize)
        resize(stored.Width(), stored.Height());
    else if (stored.Width() >= 1 && stored.Height() >= 1)
        resize(ScaleDesignLength(*this, stored.Width()), ScaleDesignLength(*this, stored.Height()));

    // The equal share of a column without a stored width needs the list's
    // real width.
    layout->activate();
    m_list->Init(GetColumnManager().MakeLayout(GetSearchListColumnIDs(), config.SearchList));
    // Only the design size grows to show kFirstRows rows; a user's size is left alone.
    if (!userSize)
        GrowToShowRows(*this, *m_list, kFirstRows);
    return TRUE;
}

void CSearchDlg::OnCategorySelected(const CString& category)
{
    // The marks are saved under the old category before m_category changes, or they would go to
    // the new one.
    StoreSettings();
    m_category = category;
    FillSettings();
}

void CSearchDlg::FillSettings()
{
    if (!m_settings)
        return;
    m_settings->ResetContent();
    // Item data is the column id or state; options get 0 and are found again by their text.
    auto add = [this](const CString& text, DWORD_PTR data, bool checked) {
        const int index = m_settings->AddString(text);
        m_settings->SetItemData(index, data);
        m_settings->SetCheck(index, checked ? BST_CHECKED : BST_UNCHECKED);
    };
    if (m_category == kGeneral) {
        for (int option = 0; option < kOptionCount; ++option)
            add(kSettingTexts[kCategoryCount + option], 0, m_searcher.HasOption(option));
    } else if (m_category == kColumns) {
        for (int id : GetAllColumnIDs())
            add(GetColumnManager().GetColumnTitle(id), static_cast<DWORD_PTR>(id),
                Contains(m_searcher.columnIds, id));
    } else if (m_category == kStates) {
        for (int state : GetDefaultSearchStates())
            add(GetStateName(state), static_cast<DWORD_PTR>(state),
                Contains(m_searcher.states, state));
    }
}

void CSearchDlg::StoreSettings()
{
    if (!m_settings)
        return;
    std::vector<int> checked;
    const bool general = m_category == kGeneral;
    // An unknown category, such as the empty one at start, stores nothing and keeps the searcher
    // as it is.
    if (!general && m_category != kColumns && m_category != kStates)
        return;
    for (int index = 0; index < m_settings->GetCount(); ++index) {
        if (m_settings->GetCheck(index) != BST_CHECKED)
            continue;
        if (!general) {
            checked.push_back(static_cast<int>(m_settings->GetItemData(index)));
            continue;
        }
        CString text;
        m_settings->GetText(index, text);
        // A checked text that matches no option is skipped.
        const int option = OptionIdOf(text);
        if (option >= 0)
            checked.push_back(option);
    }
    if (general) {
        m_searcher.optionIds = checked;
        m_searcher.UpdateOptionFlags();
    } else if (m_category == kColumns) {
        m_searcher.columnIds = checked;
    } else {
        m_searcher.states = checked;
    }
}

void CSearchDlg::PrepareSearch()
{
    if (m_text)
        m_text->GetWindowText(m_searcher.keyword);
    StoreSettings();
    // A root that left the tree (removed, waiting in the undo history) is
    // never searched: the document root takes its place.
    CQbObject* root = m_document ? m_document->GetRoot() : nullptr;
    CQbObject* top = m_searcher.location;
    while (top && top->GetParent())
        top = top->GetParent();
    // Without a document the root is null and the location stays as it is.
    if (root && top != root)
        SetSearchRoot(root);
}

void CSearchDlg::ShowResults(const CQbObjectVector& nodes)
{
    if (m_list)
        m_list->SetObjects(nodes);
}

void CSearchDlg::Search()
{
    CWaitCursor wait;
    PrepareSearch();
    ShowResults(m_searcher.Search());
    // A text of blanks alone searches but is kept nowhere.
    if (m_text)
        m_text->SaveHistory(TRUE);
}

void CSearchDlg::FindDuplicates()
{
    CWaitCursor wait;
    PrepareSearch();
    ShowResults(m_searcher.FindDuplicateURLs());
}

void CSearchDlg::FindBrokenLinks()
{
    CWaitCursor wait;
    PrepareSearch();
    ShowResults(m_searcher.FindBrokenLinks());
}

void CSearchDlg::ChooseSearchRoot()
{
    // The picker starts at the current search root.
    CLocationDlg picker(m_searcher.location, this);
    if (picker.DoModal() == IDOK)
        SetSearchRoot(picker.GetChosenNode());
}

void CSearchDlg::OnObjectsRemoved(const CQbObjectVector&, const CQbObjectVector& nodes)
{
    // The search root and each of its ancestors are checked, so a root inside a removed subtree is
    // replaced too.
    for (CQbObject* node = m_searcher.location; node; node = node->GetParent()) {
        if (std::find(nodes.begin(), nodes.end(), node) != nodes.end()) {
            SetSearchRoot(m_document ? m_document->GetRoot() : nullptr);
            return;
        }
    }
}

void CSearchDlg::OnCancel()
{
    // The window goes once the button or key that closed it is done with.
    hide();
    // The queued call runs after the current event; a window shown again before then is visible
    // and stays.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!isVisible())
                DestroyDialogWindow();
        },
        Qt::QueuedConnection);
}

void CSearchDlg::closeEvent(QCloseEvent* event)
{
    // Qt's own close is refused so that closing takes the same hide-then-destroy path as "閉じる".
    event->ignore();
    OnCancel();
}

LRESULT CSearchDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // OnDestroy runs before the base handling, while the child controls can still be read.
    if (message == WM_DESTROY)
        OnDestroy();
    return CDialog::WindowProc(message, wParam, lParam);
}

void CSearchDlg::OnDestroy()
{
    CQuibelConfig& config = CQuibelConfig::Instance();
    if (m_list) {
        const CColumnLayout layout = m_list->GetColumnLayout();
        // Widths are stored by column id, position by position in the current layout.
        for (int position = 0; position < layout.GetSize(); ++position)
            config.SetSearchListWidth(layout.GetAt(position).id, layout.GetAt(position).width);
    }
    CRect rect;
    GetNormalWindowRect(&rect);
    config.SearchWindow = rect;
    // The marks of the category still shown go into the searcher before it is copied to the
    // configuration.
    StoreSettings();
    config.SearchTargetColumnIDs = m_searcher.columnIds;
    config.SearchStates = m_searcher.states;
    config.SearchOptions = m_searcher.optionIds;
    // The flat list lets go of the editor it was bound to.
    if (m_list)
        m_list->Detach();
    ListenTo(nullptr);
    // No node of a document that may close meanwhile is kept.
    SetSearchRoot(nullptr);
}
