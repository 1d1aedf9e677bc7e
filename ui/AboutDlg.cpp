#include "ui/AboutDlg.h"

#include "foundation/FileUtils.h"
#include "foundation/ProcessUtils.h"
#include "foundation/VersionInfo.h"
#include "platform/text/QtText.h"
#include "platform/ui/WindowClasses.h"
#include "resources/QuibelResources.h"
#include "resources/Resource.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

const char* const CAboutDlg::kHomePage = "https://www.dorvane.example/quibel/";

CString FormatAboutVersion(const CVersionInfo& info)
{
    // Copies are edited, so info stays untouched; a version of "1, 2, 3, 45" becomes "1,2,3,45".
    CString version = info.m_version;
    CString build = info.m_build;
    version.Remove(' ');
    build.Remove(' ');
    return "Version " + version + " Build " + build;
}

CAboutDlg::CAboutDlg()
    : CDialog(IDD_ABOUTBOX, nullptr)
{
    // The handler is bound to the id before the dialog has controls; OnInitDialog later connects
    // the button to the same id.
    AddCommand(IDC_ABOUT_HOMEPAGE, [this] { OnHomePage(); });
}

BOOL CAboutDlg::OnInitDialog()
{
    const CVersionInfo info = ReadVersionInfo(GetProgramFilePath());
    setWindowTitle(ToQString("Quibelのバージョン情報"));
    auto* layout = new QGridLayout(this);
    auto addLabel = [this, layout](int id, const CString& text, int row) {
        auto* label = new QLabel(ToQString(text), this);
        // An id of 0 skips SetDlgCtrlID.
        if (id)
            ::SetDlgCtrlID(label, id);
        // Column 1 spanning two columns leaves column 0 for the icon.
        layout->addWidget(label, row, 1, 1, 2);
        return label;
    };
    auto* icon = new QLabel(this);
    icon->setPixmap(LoadProgramIcon().pixmap(32, 32));
    layout->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    addLabel(IDC_ABOUT_DESCRIPTION, info.m_description, 0);
    addLabel(IDC_ABOUT_VERSION, FormatAboutVersion(info), 1);
    addLabel(IDC_ABOUT_COPYRIGHT, info.m_copyright, 2);
    layout->addWidget(new QLabel(ToQString("ホームページ:"), this), 3, 1);
    auto* homePage = new QPushButton(ToQString(kHomePage), this);
    ConnectCommandButton(homePage, IDC_ABOUT_HOMEPAGE);
    layout->addWidget(homePage, 3, 2);
    auto* ok = new QPushButton(ToQString("OK"), this);
    ok->setDefault(true);
    ConnectCommandButton(ok, IDOK);
    layout->addWidget(ok, 4, 2, Qt::AlignRight);
    return TRUE;
}

void CAboutDlg::OnHomePage()
{
    // The caption is read back from the control, so a missing button or an empty caption opens
    // nothing.
    auto* button = qobject_cast<QPushButton*>(GetDlgItem(IDC_ABOUT_HOMEPAGE));
    const CString target = button ? FromQString(button->text()) : CString();
    if (!target.IsEmpty())
        ShellExecuteOpen(GetSafeHwnd(), target);
}
