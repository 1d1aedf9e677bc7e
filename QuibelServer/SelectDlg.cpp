/*
 * Shows the editor windows handed in as a single-selection list of their captions, with each
 * window's handle stored in its item. Selecting an item brings that window to the front. OK
 * records the selected handle, while Cancel or an empty selection records null. The caller reads
 * the result through GetSelectedWindow after the dialog ends.
 */
#include "QuibelServer/SelectDlg.h"

#include "QuibelServer/Resource.h"
#include "QuibelServer/TargetEditor.h"
#include "platform/text/QtText.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/WindowClasses.h"
#include "platform/ui/WindowFunctions.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace {

// Item data: the candidate's window handle.
constexpr int kWindowRole = Qt::UserRole;

HWND ItemWindow(const QListWidgetItem* item)
{
    // The handle travels through the item's data as a quintptr and is cast back here.
    return reinterpret_cast<HWND>(item->data(kWindowRole).value<quintptr>());
}

} // namespace

CSelectDlg::CSelectDlg(const std::vector<HWND>& candidates, CWnd* owner)
    : CDialog(IDD_SELECTDLG, owner)
    , m_candidates(candidates)
{
}

QListWidget* CSelectDlg::List() const
{
    return qobject_cast<QListWidget*>(GetDlgItem(IDC_WINDOW_LIST));
}

BOOL CSelectDlg::OnInitDialog()
{
    setWindowTitle(ToQString("ウィンドウ選択"));
    setFont(MapDesignFont("ＭＳ Ｐゴシック", 9));
    auto* layout = new QVBoxLayout(this);
    auto* list = new QListWidget(this);
    ::SetDlgCtrlID(list, IDC_WINDOW_LIST);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(list);
    // Rows keep the order of `m_candidates`, row i showing the caption of candidate i.
    for (std::size_t index = 0; index < m_candidates.size(); ++index) {
        auto* item = new QListWidgetItem(ToQString(GetWindowCaption(m_candidates[index])));
        item->setData(
            kWindowRole, QVariant::fromValue(reinterpret_cast<quintptr>(m_candidates[index])));
        list->insertItem(static_cast<int>(index), item);
    }
    QObject::connect(
        list, &QListWidget::itemSelectionChanged, this, [this] { OnSelectionChange(); });

    AddOkCancelRow(layout);
    return TRUE;
}

void CSelectDlg::OnSelectionChange()
{
    const QList<QListWidgetItem*> selected = List()->selectedItems();
    // Raising the window lets the user see which editor the selected caption belongs to before
    // pressing OK.
    if (!selected.isEmpty())
        SetForegroundWindow(ItemWindow(selected.front()));
}

void CSelectDlg::OnOK()
{
    const QList<QListWidgetItem*> selected = List()->selectedItems();
    // OK with nothing selected still ends with IDOK but leaves the result null.
    m_selected = selected.isEmpty() ? nullptr : ItemWindow(selected.front());
    EndDialog(IDOK);
}

void CSelectDlg::OnCancel()
{
    m_selected = nullptr;
    EndDialog(IDCANCEL);
}
