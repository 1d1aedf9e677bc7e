/*
 * Edits a custom toolbar through two lists. The left list holds a separator row and the catalogue
 * buttons that are not on the toolbar; the right list holds the toolbar's layout followed by a
 * blank end row. Each row keeps its command id under kCommandRole. Add, remove and move change the
 * lists, then ApplyToToolBar rebuilds the layout from the right list and gives it to the toolbar
 * at once, and UpdateButtons follows every edit and every change of selection.
 */
#include "shell/ToolBarCustomizeDlg.h"

#include "foundation/ProcessUtils.h"
#include "platform/afx/FrameWnd.h"
#include "platform/text/QtText.h"
#include "platform/ui/WindowClasses.h"
#include "shell/CustomToolBar.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace {

// The command a row stands for: -1 a separator; the current list's end row
// has none.
constexpr int kCommandRole = Qt::UserRole;
// The end row stores command 0, which MakeRow leaves blank; RowCommand also gives 0 for a null
// item.
constexpr int kEndRow = 0;

int RowCommand(const QListWidgetItem* item)
{
    return item ? item->data(kCommandRole).toInt() : kEndRow;
}

} // namespace

// The handlers are bound to the command ids here; OnInitDialog later connects each push button to
// its id.
CToolBarCustomizeDlg::CToolBarCustomizeDlg(CCustomToolBar* toolBar)
    : CDialog(0, toolBar ? toolBar->GetOwnerFrame() : nullptr)
    , m_toolBar(toolBar)
{
    AddCommand(IDC_CUSTOMIZE_ADD, [this] { AddSelected(); });
    AddCommand(IDC_CUSTOMIZE_REMOVE, [this] { RemoveSelected(); });
    AddCommand(IDC_CUSTOMIZE_UP, [this] { MoveSelected(-1); });
    AddCommand(IDC_CUSTOMIZE_DOWN, [this] { MoveSelected(1); });
    AddCommand(IDC_CUSTOMIZE_RESET, [this] { ResetToolBar(); });
}

BOOL CToolBarCustomizeDlg::OnInitDialog()
{
    // With no toolbar the lists are never made, and UpdateButtons then returns at once.
    if (!m_toolBar)
        return FALSE;
    setWindowTitle(ToQString("ツール バーのカスタマイズ"));
    auto* layout = new QGridLayout(this);
    auto* availableLabel = new QLabel(ToQString("利用できるボタン(&V):"), this);
    auto* currentLabel = new QLabel(ToQString("現在のボタン(&T):"), this);
    layout->addWidget(availableLabel, 0, 0);
    layout->addWidget(currentLabel, 0, 2);
    m_available = new QListWidget(this);
    m_current = new QListWidget(this);
    availableLabel->setBuddy(m_available);
    currentLabel->setBuddy(m_current);
    ::SetDlgCtrlID(m_available, IDC_CUSTOMIZE_AVAILABLE);
    ::SetDlgCtrlID(m_current, IDC_CUSTOMIZE_CURRENT);
    layout->addWidget(m_available, 1, 0, 4, 1);
    layout->addWidget(m_current, 1, 2, 4, 1);

    const struct
    {
        int id;
        const char* text;
        int row;
        int column;
    } buttons[] = {{IDOK, "閉じる(&L)", 0, 3}, {IDC_CUSTOMIZE_RESET, "リセット(&E)", 1, 3},
        {IDC_CUSTOMIZE_ADD, "追加(&A) ->", 1, 1}, {IDC_CUSTOMIZE_REMOVE, "<- 削除(&R)", 2, 1},
        {IDC_CUSTOMIZE_UP, "上へ移動(&U)", 3, 3}, {IDC_CUSTOMIZE_DOWN, "下へ移動(&D)", 4, 3}};
    for (const auto& entry : buttons) {
        auto* button = new QPushButton(ToQString(entry.text), this);
        // Only the close button is the default; the other buttons never become the default when
        // they get focus.
        button->setAutoDefault(false);
        button->setDefault(entry.id == IDOK);
        ConnectCommandButton(button, entry.id);
        layout->addWidget(button, entry.row, entry.column);
    }

    QObject::connect(
        m_available, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    QObject::connect(m_current, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    QObject::connect(m_available, &QListWidget::itemDoubleClicked, this, [this] { AddSelected(); });
    QObject::connect(
        m_current, &QListWidget::itemDoubleClicked, this, [this] { RemoveSelected(); });
    Fill();
    return TRUE;
}

QListWidgetItem* CToolBarCustomizeDlg::MakeRow(int command, int image, const CString& text) const
{
    auto* item = new QListWidgetItem;
    item->setData(kCommandRole, command);
    // Command -1 is a separator with fixed text and 0 is the blank end row; every other command
    // gets its text and the toolbar's image number `image`.
    if (command == -1) {
        item->setText(ToQString("区切り"));
    } else if (command != kEndRow) {
        item->setText(ToQString(text));
        item->setIcon(m_toolBar->GetButtonImage(image));
    }
    return item;
}

void CToolBarCustomizeDlg::Fill()
{
    // The layout is read before the lists are cleared, and it decides which catalogue buttons
    // count as shown.
    const IntVector shown = m_toolBar->GetLayout();
    m_available->clear();
    m_current->clear();
    m_available->addItem(MakeRow(-1, -1, CString()));

    TBBUTTON button {};
    CString text;
    // The catalogue is asked for one button after another until it has no
    // more, as the system's dialog asks the toolbar.
    for (int index = 0; m_toolBar->GetButtonInfo(index, button, text); ++index) {
        // A command that is already in the layout is not offered again.
        if (std::find(shown.begin(), shown.end(), button.idCommand) == shown.end())
            m_available->addItem(MakeRow(button.idCommand, button.iBitmap, text));
    }
    // The toolbar shows only separators and buttons of its catalogue.
    for (int command : shown) {
        const TBBUTTON shownButton = m_toolBar->GetCatalogue()->GetButton(command);
        m_current->addItem(MakeRow(command, shownButton.iBitmap,
            command == -1 ? CString() : LoadCommandTooltip(static_cast<UINT>(command))));
    }
    m_current->addItem(MakeRow(kEndRow, -1, CString()));
    m_available->setCurrentRow(0);
    m_current->setCurrentRow(m_current->count() - 1);
    UpdateButtons();
}

bool CToolBarCustomizeDlg::IsEndRow(int row) const
{
    // The end row stays last: inserts land at or before it, and neither remove nor move touches
    // it.
    return row == m_current->count() - 1;
}

void CToolBarCustomizeDlg::AddSelected()
{
    const int from = m_available->currentRow();
    const int to = m_current->currentRow();
    if (from < 0 || to < 0)
        return;
    const int command = RowCommand(m_available->item(from));
    // The separator stays available; a button moves over.
    QListWidgetItem* row
        = command == -1 ? m_available->item(from)->clone() : m_available->takeItem(from);
    m_current->insertItem(to, row);
    // The selection goes to the row after the new one. For example, with A and the end row
    // selected at row 1, B lands at row 1 and row 2, now the end row, stays selected, so further
    // adds keep appending.
    m_current->setCurrentRow(to + 1);
    // Clamped because taking the last available row leaves `from` past the end of the list.
    m_available->setCurrentRow(std::min(from, m_available->count() - 1));
    ApplyToToolBar();
}

void CToolBarCustomizeDlg::RemoveSelected()
{
    const int row = m_current->currentRow();
    // The toolbar can refuse the removal.
    if (row < 0 || IsEndRow(row) || !m_toolBar->QueryDelete(row))
        return;
    QListWidgetItem* item = m_current->takeItem(row);
    const int command = RowCommand(item);
    if (command == -1) {
        delete item;
    } else {
        // Back among the available buttons in catalogue order.
        const IntVector order = m_toolBar->GetCatalogue()->GetCommandIDs();
        auto rank = [&order](int id) {
            return std::find(order.begin(), order.end(), id) - order.begin();
        };
        // Starting at 1 keeps the separator first. The button goes before the first row whose
        // catalogue rank is equal or higher, and an id missing from the catalogue ranks after all
        // the others.
        int at = 1;
        while (at < m_available->count() && rank(RowCommand(m_available->item(at))) < rank(command))
            ++at;
        m_available->insertItem(at, item);
        m_available->setCurrentRow(at);
    }
    m_current->setCurrentRow(std::min(row, m_current->count() - 1));
    ApplyToToolBar();
}

void CToolBarCustomizeDlg::MoveSelected(int step)
{
    const int row = m_current->currentRow();
    const int target = row + step;
    // For example, with rows A, B and the end row and B selected, moving down targets the end row
    // and is refused.
    if (row < 0 || IsEndRow(row) || target < 0 || IsEndRow(target) || target >= m_current->count())
        return;
    QListWidgetItem* item = m_current->takeItem(row);
    m_current->insertItem(target, item);
    m_current->setCurrentRow(target);
    ApplyToToolBar();
}

void CToolBarCustomizeDlg::ResetToolBar()
{
    m_toolBar->Reset();
    Fill();
}

void CToolBarCustomizeDlg::ApplyToToolBar()
{
    IntVector layout;
    // `row + 1 < count` leaves the end row out; when only that row remains, the layout is empty.
    for (int row = 0; row + 1 < m_current->count(); ++row)
        layout.push_back(RowCommand(m_current->item(row)));
    m_toolBar->ApplyCustomizedLayout(layout);
    UpdateButtons();
}

void CToolBarCustomizeDlg::EnableButton(int id, bool enable)
{
    if (QWidget* button = GetDlgItem(id))
        button->setEnabled(enable);
}

void CToolBarCustomizeDlg::UpdateButtons()
{
    if (!m_available || !m_current)
        return;
    const int row = m_current->currentRow();
    const bool onButton = row >= 0 && !IsEndRow(row);
    EnableButton(IDC_CUSTOMIZE_ADD, m_available->currentRow() >= 0 && row >= 0);
    EnableButton(IDC_CUSTOMIZE_REMOVE, onButton && m_toolBar->QueryDelete(row));
    EnableButton(IDC_CUSTOMIZE_UP, onButton && row > 0);
    // Down is disabled on the last button, because its next row is the end row.
    EnableButton(IDC_CUSTOMIZE_DOWN, onButton && !IsEndRow(row + 1));
}
