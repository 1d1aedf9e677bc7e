/*
 * Presents a QListWidget as a list box with a check mark before each item. InsertString gives each
 * item an explicit unchecked state but leaves out Qt's user-checkable flag, so a mark turns only
 * through Toggle, which the mouse and space-bar handlers call. SetItemData keeps each item's value
 * under its own role. The currentRowChanged connection tells the parent window about selection
 * changes. m_programChange, raised by CProgramChange around the program's own edits, keeps those
 * edits from sending that notification.
 */
#include "platform/ui/CheckListBox.h"

#include "platform/text/QtText.h"
#include "platform/ui/ChildControl.h"
#include "platform/ui/WindowClasses.h"
#include "platform/ui/WindowFunctions.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace {

// Role that holds the SetItemData value, kept apart from the item's text and check state.
constexpr int kDataRole = Qt::UserRole;

// Restores the flag however the change ends.
class CProgramChange
{
public:
    // Remembers the earlier value before raising the flag, so a nested change leaves it raised
    // until the outer change ends.
    explicit CProgramChange(bool& flag)
        : m_flag(flag)
        , m_previous(flag)
    {
        m_flag = true;
    }
    ~CProgramChange() { m_flag = m_previous; }

private:
    bool& m_flag;
    bool m_previous;
};

} // namespace

CCheckListBox::CCheckListBox()
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The high word carries the notification code and the low word the control's identifier:
    // identifier 1001 gives (1 << 16) | 1001 = 0x103E9. Nothing is sent before the control has a
    // window handle.
    connect(this, &QListWidget::currentRowChanged, this, [this](int) {
        if (!m_programChange && GetSafeHwnd())
            ::SendMessage(::GetParent(GetSafeHwnd()), WM_COMMAND,
                static_cast<WPARAM>((LBN_SELCHANGE << 16) | (GetDlgCtrlID() & 0xFFFF)),
                reinterpret_cast<LPARAM>(GetSafeHwnd()));
    });
}

CCheckListBox::~CCheckListBox() = default;

BOOL CCheckListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // The control is both the widget and the window, so it is passed as both.
    return CreateChildControl(*this, *this, "ListBox", style, rect, parent, id);
}

QListWidgetItem* CCheckListBox::Item(int index) const
{
    // Null for any index outside the list, which callers turn into LB_ERR.
    return index >= 0 && index < count() ? item(index) : nullptr;
}

int CCheckListBox::AddString(LPCSTR text)
{
    return InsertString(-1, text);
}

int CCheckListBox::InsertString(int index, LPCSTR text)
{
    if (index == -1)
        index = count();
    // An index equal to count() is allowed and appends.
    if (index < 0 || index > count())
        return LB_ERR;
    // Inserting can move the current row, which would otherwise notify the parent.
    CProgramChange change(m_programChange);
    auto* added = new QListWidgetItem(ToQString(text ? text : ""));
    // The mark is drawn from the check state; turning it is ours (on the
    // button press, as on Windows), so Qt's own toggle is left off.
    added->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // Without check-state data the view draws no box at all.
    added->setData(Qt::CheckStateRole, Qt::Unchecked);
    insertItem(index, added);
    return index;
}

int CCheckListBox::DeleteString(int index)
{
    QListWidgetItem* removed = Item(index);
    if (!removed)
        return LB_ERR;
    CProgramChange change(m_programChange);
    delete removed;
    // Deleting a QListWidgetItem takes it out of the list, so count() is already one less here.
    return count();
}

void CCheckListBox::ResetContent()
{
    CProgramChange change(m_programChange);
    clear();
}

int CCheckListBox::GetCount() const
{
    return count();
}

int CCheckListBox::GetText(int index, CString& text) const
{
    QListWidgetItem* found = Item(index);
    text = found ? FromQString(found->text()) : CString();
    return found ? text.GetLength() : LB_ERR;
}

int CCheckListBox::SetItemData(int index, DWORD_PTR data)
{
    QListWidgetItem* found = Item(index);
    if (!found)
        return LB_ERR;
    // Stored as qulonglong so that a 64-bit DWORD_PTR keeps every bit.
    found->setData(kDataRole, QVariant::fromValue<qulonglong>(data));
    return 0;
}

DWORD_PTR CCheckListBox::GetItemData(int index) const
{
    QListWidgetItem* found = Item(index);
    // An item that never had data set gives 0, as an empty QVariant converts to 0.
    return found ? static_cast<DWORD_PTR>(found->data(kDataRole).toULongLong()) : 0;
}

void CCheckListBox::SetCheck(int index, int check)
{
    // Any nonzero check means checked. An index outside the list is ignored.
    if (QListWidgetItem* found = Item(index))
        found->setData(Qt::CheckStateRole, check ? Qt::Checked : Qt::Unchecked);
}

int CCheckListBox::GetCheck(int index) const
{
    QListWidgetItem* found = Item(index);
    if (!found)
        return LB_ERR;
    // Any state other than Qt::Checked, such as partly checked, reads as BST_UNCHECKED.
    return found->data(Qt::CheckStateRole).toInt() == Qt::Checked ? BST_CHECKED : BST_UNCHECKED;
}

int CCheckListBox::GetCurSel() const
{
    // A row can stay current after its selection is cleared. That counts as nothing selected.
    return currentRow() >= 0 && currentItem() && currentItem()->isSelected() ? currentRow()
                                                                             : LB_ERR;
}

int CCheckListBox::SetCurSel(int index)
{
    if (index != -1 && !Item(index))
        return LB_ERR;
    CProgramChange change(m_programChange);
    if (index == -1) {
        // Clears both the selection and the current row, so GetCurSel then gives LB_ERR.
        clearSelection();
        setCurrentRow(-1);
        return LB_ERR;
    }
    // ClearAndSelect makes the row current and the only one selected.
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    return index;
}

QListWidgetItem* CCheckListBox::CheckBoxAt(const QPoint& point) const
{
    QListWidgetItem* hit = itemAt(point);
    if (!hit)
        return nullptr;
    // Built like the delegate's own option, so the measured box matches the one drawn.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualItemRect(hit);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    // The box's right edge bounds the hit: with a right edge of 20, x values up to 22 count. The
    // vertical position is already inside the item, since itemAt found it.
    const QRect box = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
    // The whole strip before the text counts, as the drawn box is small.
    return point.x() <= box.right() + 2 ? hit : nullptr;
}

void CCheckListBox::Toggle(QListWidgetItem* toggled)
{
    // Flips between checked and unchecked; any other state becomes checked.
    toggled->setData(Qt::CheckStateRole,
        toggled->data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void CCheckListBox::mousePressEvent(QMouseEvent* event)
{
    QListWidgetItem* box
        = event->button() == Qt::LeftButton ? CheckBoxAt(event->position().toPoint()) : nullptr;
    // The base handler runs first, so the item is current and selected, and the parent told,
    // before its mark turns.
    QListWidget::mousePressEvent(event);
    if (box)
        Toggle(box);
}

void CCheckListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListWidgetItem* box
        = event->button() == Qt::LeftButton ? CheckBoxAt(event->position().toPoint()) : nullptr;
    QListWidget::mouseDoubleClickEvent(event);
    // The second press of a double click turns the mark again, as on Windows.
    if (box)
        Toggle(box);
}

void CCheckListBox::keyPressEvent(QKeyEvent* event)
{
    // Space is not passed on to the base handler. It turns the current item's mark even when that
    // item is not selected.
    if (event->key() == Qt::Key_Space && currentItem()) {
        Toggle(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}
