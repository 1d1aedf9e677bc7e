#include "shell/InfoDlg.h"

#include "foundation/WindowUtils.h"
#include "platform/text/QtText.h"
#include "platform/ui/WindowClasses.h"
#include "resources/QuibelResources.h"
#include "resources/Resource.h"

#include <QGridLayout>
#include <QLabel>

namespace {

// The window's size: 165 by 32 dialog units of its 9-point font.
constexpr int kWidth = 248;
constexpr int kHeight = 52;

} // namespace

CInfoDlg::CInfoDlg(CWnd* parent)
    : CDialog(IDD_INFO, parent)
    , CModelessDlgHelper(IDD_INFO, parent)
{
}

CInfoDlg::~CInfoDlg()
{
    Destroy();
}

BOOL CInfoDlg::OnInitDialog()
{
    // A notice without a caption that no other window covers. It never
    // takes the keyboard from the browser the user is typing in, as the
    // system's foreground rules keep a program in the background from doing
    // elsewhere.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
        | Qt::WindowDoesNotAcceptFocus);
    setFixedSize(kWidth, kHeight);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    auto* icon = new QLabel(this);
    icon->setPixmap(LoadProgramIcon().pixmap(32, 32));
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignVCenter);
    const int ids[] = {IDC_INFO_FIRST_LINE, IDC_INFO_SECOND_LINE};
    for (int row = 0; row < 2; ++row) {
        auto* line = new QLabel(ToQString("不明"), this);
        ::SetDlgCtrlID(line, ids[row]);
        line->setTextFormat(Qt::PlainText);
        layout->addWidget(line, row, 1);
    }
    layout->setColumnStretch(1, 1);
    CenterWindowOver(this, nullptr);
    return TRUE;
}

void CInfoDlg::ShowNotice(const CString& firstLine, const CString& secondLine, UINT milliseconds)
{
    if (!IsVisible())
        return;
    const std::pair<int, const CString*> lines[]
        = {{IDC_INFO_FIRST_LINE, &firstLine}, {IDC_INFO_SECOND_LINE, &secondLine}};
    for (const auto& [id, text] : lines) {
        if (auto* label = qobject_cast<QLabel*>(GetDlgItem(id)))
            label->setText(ToQString(*text));
    }
    SetTimer(kCloseTimer, milliseconds);
}

CString CInfoDlg::GetLineText(int id) const
{
    auto* label = qobject_cast<QLabel*>(GetDlgItem(id));
    return label ? FromQString(label->text()) : CString();
}

LRESULT CInfoDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kCloseTimer) {
        Destroy();
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
