/*
 * Builds the save parameter dialog from Qt widgets that carry dialog control ids, so the id-based
 * helpers (SetEditText, SetChecked, IsChecked, GetEditText) reach them. OnInitDialog shows the
 * public fields in the controls, and OnOK writes the controls back into those fields, refusing a
 * worker count or pause outside its range. CreateRunConfig then copies the fields into a new
 * downloader config, so it reflects the dialog only when called after OK has been accepted.
 */
#include "ui/SaveParamDlg.h"

#include "checker/DownloaderConfig.h"
#include "document/EditingFunctions.h"
#include "foundation/AppPaths.h"
#include "platform/text/QtText.h"
#include "platform/ui/WindowClasses.h"
#include "resources/Resource.h"
#include "ui/PropertyPages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

CString RangeText(const std::pair<int, int>& range)
{
    CString text;
    // The text comes from FormatRangeText with the pair's lower and upper bounds.
    return FormatRangeText(text, range.first, range.second, 1, 1);
}

CString Number(std::int32_t value)
{
    CString text;
    text.Format("%d", value);
    return text;
}

} // namespace

CSaveParamDlg::CSaveParamDlg(CWnd* parent)
    : CDialog(IDD_SAVE_PARAMETERS, parent)
{
}

BOOL CSaveParamDlg::OnInitDialog()
{
    setWindowTitle(ToQString("保存パラメータ"));
    auto* layout = new QVBoxLayout(this);
    // Each edit accepts digits only and sits in column 1 of the given grid row.
    auto addEdit = [this](QGridLayout* to, int row, int id) {
        auto* edit = new QLineEdit(this);
        ::SetDlgCtrlID(edit, id);
        SetDigitsOnly(edit);
        to->addWidget(edit, row, 1);
        return edit;
    };
    // An id of 0 leaves the label without a control id; only the two range labels get one.
    auto addLabel = [this](QGridLayout* to, int row, int column, const CString& text, int id) {
        auto* label = new QLabel(ToQString(text), this);
        if (id)
            ::SetDlgCtrlID(label, id);
        to->addWidget(label, row, column);
    };

    auto* fetch = new QGroupBox(ToQString("取得"), this);
    auto* fetchLayout = new QGridLayout(fetch);
    addLabel(fetchLayout, 0, 0, "保存レベル:", 0);
    addEdit(fetchLayout, 0, IDC_SAVE_LEVEL);
    addLabel(fetchLayout, 0, 2, "(0で指定URLのみ保存)", 0);
    auto* offsite = new QCheckBox(ToQString("サイト外リンクをたどる"), this);
    ::SetDlgCtrlID(offsite, IDC_SAVE_OFFSITE);
    fetchLayout->addWidget(offsite, 1, 0, 1, 3);
    layout->addWidget(fetch);

    auto* conversion = new QGroupBox(ToQString("取得しないリンクの変換"), this);
    auto* conversionLayout = new QVBoxLayout(conversion);
    // The button group makes the three radios exclusive, so exactly one conversion is checked at a
    // time.
    auto* radios = new QButtonGroup(conversion);
    const std::pair<int, const char*> radioTexts[] = {
        {IDC_SAVE_CONVERT_RELATIVE, "相対リンクに変換"},
        {IDC_SAVE_CONVERT_ABSOLUTE, "絶対リンクに変換"},
        {IDC_SAVE_CONVERT_NONE, "変換しない"},
    };
    for (const auto& [id, text] : radioTexts) {
        auto* radio = new QRadioButton(ToQString(text), this);
        ::SetDlgCtrlID(radio, id);
        radios->addButton(radio);
        conversionLayout->addWidget(radio);
    }
    layout->addWidget(conversion);

    auto* connection = new QGroupBox(ToQString("接続"), this);
    auto* connectionLayout = new QGridLayout(connection);
    CString threadsRange;
    // The unit label carries the allowed range, e.g. "個(" then the thread count range text, then
    // ")".
    threadsRange.Format("個(%s)", RangeText(GetSaveThreadCountRange()).GetString());
    CString waitRange;
    waitRange.Format("ミリ秒(%s)", RangeText(GetSaveWaitRange()).GetString());
    addLabel(connectionLayout, 0, 0, "スレッド数:", 0);
    addEdit(connectionLayout, 0, IDC_SAVE_THREADS);
    addLabel(connectionLayout, 0, 2, threadsRange, IDC_SAVE_THREADS_RANGE);
    addLabel(connectionLayout, 1, 0, "ウェイト", 0);
    addEdit(connectionLayout, 1, IDC_SAVE_WAIT);
    addLabel(connectionLayout, 1, 2, waitRange, IDC_SAVE_WAIT_RANGE);
    layout->addWidget(connection);

    AddOkCancelRow(layout);

    // Field 1 checks absolute, 2 checks relative and any other value checks none; the default 2
    // shows relative.
    SetChecked(linkConversion == 1 ? IDC_SAVE_CONVERT_ABSOLUTE
            : linkConversion == 2  ? IDC_SAVE_CONVERT_RELATIVE
                                   : IDC_SAVE_CONVERT_NONE,
        true);
    SetEditText(IDC_SAVE_LEVEL, Number(level));
    SetChecked(IDC_SAVE_OFFSITE, followOffsite != FALSE);
    SetEditText(IDC_SAVE_THREADS, Number(threadCount));
    SetEditText(IDC_SAVE_WAIT, Number(wait));
    return TRUE;
}

bool CSaveParamDlg::ReadInRange(int id, const std::pair<int, int>& range, std::int32_t& value)
{
    // The bounds are inclusive on both ends; on refusal value is left untouched and RefuseInput's
    // result is returned.
    const std::int32_t number = ParseSignedNumber(GetEditText(id));
    if (number < range.first || number > range.second) {
        CString text;
        text.Format("%sの数を指定してください", RangeText(range).GetString());
        return RefuseInput(text, id);
    }
    value = number;
    return true;
}

void CSaveParamDlg::OnOK()
{
    // Level, the offsite flag and the conversion are written into the fields before the range
    // checks, so they are already changed when a refusal keeps the dialog open.
    level = ParseSignedNumber(GetEditText(IDC_SAVE_LEVEL));
    followOffsite = IsChecked(IDC_SAVE_OFFSITE) ? TRUE : FALSE;
    // The inverse of the mapping used when filling: absolute gives 1, relative 2, none 0.
    linkConversion = IsChecked(IDC_SAVE_CONVERT_ABSOLUTE) ? 1
        : IsChecked(IDC_SAVE_CONVERT_RELATIVE)            ? 2
                                                          : 0;
    std::int32_t threads = 0;
    std::int32_t pause = 0;
    // The thread count is checked first; when it fails the wait is not read, and threadCount and
    // wait change only after both pass.
    if (!ReadInRange(IDC_SAVE_THREADS, GetSaveThreadCountRange(), threads)
        || !ReadInRange(IDC_SAVE_WAIT, GetSaveWaitRange(), pause))
        return;
    threadCount = threads;
    wait = pause;
    CDialog::OnOK();
}

std::unique_ptr<CDownloaderConfig> CSaveParamDlg::CreateRunConfig() const
{
    auto config = std::make_unique<CDownloaderConfig>();
    config->linkConversion = linkConversion;
    config->SetLevel(level);
    config->SetFollowOffsiteLinks(followOffsite);
    config->threadCount = threadCount;
    // The pause is handed on as a DWORD.
    config->pause = static_cast<DWORD>(wait);
    return config;
}
