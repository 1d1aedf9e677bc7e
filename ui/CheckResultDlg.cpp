/*
 * Builds the end-of-run summary dialog from its own copy of the run's statistics. The dialog shows
 * a group with three counts and the run's time span, then a flat list of the updated entries
 * sorted by the column comparator on column 5, then a close button. OnInitDialog sizes the window
 * from the stored settings before the layout is built. Once the list has its columns, it may grow
 * the window so that ten rows show. When the window is destroyed, WindowProc calls StoreLayout,
 * which writes the column widths and the window rectangle back to the settings and detaches the
 * list.
 */
#include "ui/CheckResultDlg.h"

#include "foundation/ConfigDefaults.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/QuibelConfig.h"
#include "model/QbObjectColumnComparator.h"
#include "platform/text/QtText.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/WindowClasses.h"
#include "platform/ui/WindowFunctions.h"
#include "resources/Resource.h"
#include "ui/ColumnManager.h"
#include "ui/DesignSizes.h"
#include "ui/QbFlatList.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The rows the list shows when the dialog opens at its first size.
constexpr int kFirstRows = 10;

} // namespace

CString FormatRunTimes(std::int32_t start, std::int32_t end)
{
    CString text;
    // Both ends use the same hour:minute:second pattern. The difference is taken in 64 bits before
    // it is narrowed to int, so subtracting two 32-bit clock values cannot overflow on the way.
    // For example, start 36000 and end 36065 give 65 seconds.
    text.Format("[ %s～%s  計%d秒 ]", static_cast<LPCSTR>(FormatTime(start, "%H:%M:%S")),
        static_cast<LPCSTR>(FormatTime(end, "%H:%M:%S")),
        static_cast<int>(static_cast<std::int64_t>(end) - start));
    return text;
}

CCheckResultDlg::CCheckResultDlg(
    const CCheckStatistics& statistics, CQbEditorFace* editor, CWnd* parent)
    : CDialog(IDD_CHECK_RESULT, parent)
    , m_statistics(statistics)
    , m_editor(editor)
{
}

CCheckResultDlg::~CCheckResultDlg()
{
    // Only this class sees its own WM_DESTROY.
    DestroyDialogWindow();
}

BOOL CCheckResultDlg::OnInitDialog()
{
    setWindowTitle(ToQString("チェック結果"));
    setSizeGripEnabled(true);
    // Fallback size, kept when the settings hold no usable rectangle.
    resize(520, 360);
    // The size the settings start with is the design's: scaled to the font,
    // and the list shows ten rows. A size the user left is used as it is.
    const CRect stored = CQuibelConfig::Instance().ResultWindow;
    // A default-constructed settings object holds the starting rectangle, so equality means the
    // user never left a size of their own.
    const bool designSize = stored == CQuibelConfig().ResultWindow;
    // A stored rectangle with no width or height leaves the 520 by 360 fallback in place.
    if (stored.Width() > 0 && stored.Height() >= 1) {
        if (designSize)
            resize(ScaleDesignLength(*this, stored.Width()),
                ScaleDesignLength(*this, stored.Height()));
        else
            resize(stored.Width(), stored.Height());
    }

    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(ToQString("結果"), this);
    ::SetDlgCtrlID(group, IDC_RESULT_GROUP);
    auto* groupLayout = new QGridLayout(group);
    CBitmap picture;
    auto* pictureLabel = new QLabel(group);
    // If the bitmap fails to load, the label stays empty but still fills the first column over
    // three rows.
    if (picture.LoadBitmap(IDB_CHECK_RESULT))
        pictureLabel->setPixmap(QPixmap::fromImage(picture.GetImage()));
    groupLayout->addWidget(pictureLabel, 0, 0, 3, 1, Qt::AlignTop);
    // Each count row puts a caption in column 1 and a right-aligned value in column 2. The value
    // gets its control id so that it can be looked up by id.
    auto addCount = [this, group, groupLayout](int row, const char* label, int id, int count) {
        groupLayout->addWidget(new QLabel(ToQString(label), group), row, 1);
        CString text;
        text.Format("%d 個", count);
        auto* value = new QLabel(ToQString(text), group);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ::SetDlgCtrlID(value, id);
        groupLayout->addWidget(value, row, 2);
    };
    addCount(0, "チェック対象アイテム:", IDC_RESULT_TARGETS,
        static_cast<int>(m_statistics.targets.size()));
    addCount(1, "チェック完了アイテム:", IDC_RESULT_FINISHED,
        static_cast<int>(m_statistics.finishedChecks.size()));
    // Unlike the two sizes above, this count filters the finished checks by each entry's current
    // state.
    addCount(2, "更新確認アイテム:", IDC_RESULT_UPDATED, m_statistics.CountUpdatedItems());
    auto* times
        = new QLabel(ToQString(FormatRunTimes(m_statistics.start, m_statistics.end)), group);
    times->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ::SetDlgCtrlID(times, IDC_RESULT_TIMES);
    // The time span sits on row 3, under both text columns.
    groupLayout->addWidget(times, 3, 1, 1, 2);
    // Only the caption column stretches, so the values stay against the right edge.
    groupLayout->setColumnStretch(1, 1);
    layout->addWidget(group);

    // m_list is a QPointer, so StoreLayout sees null if the widget has already been deleted.
    m_list = new CQbFlatList;
    RECT place {0, 0, 480, 200};
    // The rectangle is only the creation size. The layout sets the real geometry, and stretch 1
    // gives the list all spare height.
    m_list->Create(WS_VISIBLE | LVS_REPORT, place, this, IDC_RESULT_LIST);
    layout->addWidget(m_list, 1);

    auto* close = new QPushButton(ToQString("閉じる"), this);
    close->setDefault(true);
    ConnectCommandButton(close, IDOK);
    layout->addWidget(close, 0, Qt::AlignRight);

    // The equal share of a column without a stored width needs the list's
    // real width.
    layout->activate();

    CQuibelConfig& config = CQuibelConfig::Instance();
    // The columns take their widths from the ResultList settings that StoreLayout wrote last time.
    m_list->Init(GetColumnManager().MakeLayout(GetResultListColumnIDs(), config.ResultList));
    m_list->SetEditor(m_editor);
    CQbObjectColumnComparator newestFirst(5, false);
    m_list->SetObjects(newestFirst.Sort(m_statistics.GetUpdatedItems()));
    // The window grows to show kFirstRows rows only when no usable size was stored or the stored
    // size is still the design one. A size the user chose is left as it is.
    if (!(stored.Width() > 0 && stored.Height() >= 1) || designSize)
        GrowToShowRows(*this, *m_list, kFirstRows);
    MessageBeep(MB_ICONASTERISK);
    return TRUE;
}

LRESULT CCheckResultDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The layout is saved before the base class handles the destroy, while the list and the window
    // still exist.
    if (message == WM_DESTROY)
        StoreLayout();
    return CDialog::WindowProc(message, wParam, lParam);
}

void CCheckResultDlg::StoreLayout()
{
    CQuibelConfig& config = CQuibelConfig::Instance();
    // Without a list, only the window rectangle is stored.
    if (m_list) {
        const CColumnLayout layout = m_list->GetColumnLayout();
        // Widths are written by column id, not by position, so a reordered layout still maps each
        // width to its column.
        for (int position = 0; position < layout.GetSize(); ++position)
            config.SetResultListWidth(layout.GetAt(position).id, layout.GetAt(position).width);
        // The list is detached only after its widths have been read.
        m_list->Detach();
    }
    CRect rect;
    // The rectangle is stored as it is. Unless it equals the default, the next opening uses it
    // unscaled and does not grow the window.
    GetNormalWindowRect(&rect);
    config.ResultWindow = rect;
}
