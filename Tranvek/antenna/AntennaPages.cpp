/*
 * Builds the two antenna pages from Qt widgets, and the two managers that make them. The option
 * page loads the shared settings when it is set up and writes them back in GetData. The property
 * page keeps the item's option text, shows its parsed antenna values, and in GetData rebuilds that
 * text so that only the three antenna keys change. Each manager makes a fresh page through
 * FinishPage and lives as a function-local static.
 */
#include "Tranvek/antenna/AntennaPages.h"

#include "Tranvek/antenna/AntennaOption.h"
#include "Tranvek/plugin/IOConfig.h"
#include "foundation/FileDialogs.h"
#include "model/PropertyList.h"
#include "platform/text/QtText.h"
#include "platform/ui/WindowClasses.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* AddEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    ::SetDlgCtrlID(edit, id);
    return edit;
}

} // namespace

CAntennaOptionDlg::CAntennaOptionDlg()
    : CPropertyPageDlg(IDD)
{
    // The browse button has no handler of its own: ConnectCommandButton in OnInitDialog sends its
    // clicks to this command by the shared id.
    AddCommand(IDC_BROWSE, [this] { OnBrowse(); });
}

BOOL CAntennaOptionDlg::OnInitDialog()
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(ToQString("テンプレートファイル:"), this), 0, 0, 1, 2);
    m_template = AddEdit(this, IDC_TEMPLATE);
    layout->addWidget(m_template, 1, 0);
    auto* browse = new QPushButton(ToQString("..."), this);
    ConnectCommandButton(browse, IDC_BROWSE);
    layout->addWidget(browse, 1, 1);
    layout->addWidget(new QLabel(ToQString("タイトル:"), this), 2, 0, 1, 2);
    m_title = AddEdit(this, IDC_TITLE);
    layout->addWidget(m_title, 3, 0, 1, 2);
    layout->setRowStretch(4, 1);

    CIOConfig& config = CIOConfig::Instance();
    // The settings are loaded before they are read, so the fields show what the file holds now and
    // not an earlier copy.
    config.Load();
    m_template->setText(ToQString(config.GetValue(IOCONFIG_ANTENNATEMPLATEFILE)));
    m_title->setText(ToQString(config.GetValue(IOCONFIG_ANTENNATITLE)));
    return TRUE;
}

int CAntennaOptionDlg::SetData(const CString& /*text*/)
{
    return 1;
}

bool CAntennaOptionDlg::GetData(CString& /*text*/)
{
    CIOConfig& config = CIOConfig::Instance();
    config.SetValue(IOCONFIG_ANTENNATEMPLATEFILE, FromQString(m_template->text()));
    config.SetValue(IOCONFIG_ANTENNATITLE, FromQString(m_title->text()));
    // Saved at once, because `text` carries nothing back: the settings file is the only place
    // these two values go.
    config.Save();
    return true;
}

void CAntennaOptionDlg::OnBrowse()
{
    const CString chosen = ShowOpenFileDialog(FromQString(m_template->text()), "html",
        "アンテナテンプレート (*.html)|*.html|すべてのファイル (*.*)|*.*||");
    // An empty answer is a cancelled dialog, and the field keeps the path it had.
    if (!chosen.IsEmpty())
        m_template->setText(ToQString(chosen));
}

CAntennaPropertyDlg::CAntennaPropertyDlg(const CString& optionText)
    : CPropertyPageDlg(IDD)
    , m_optionText(optionText)
{
}

BOOL CAntennaPropertyDlg::OnInitDialog()
{
    auto* layout = new QGridLayout(this);
    auto* group = new QGroupBox(ToQString("出力設定"), this);
    auto* groupLayout = new QVBoxLayout(group);
    m_top = new QCheckBox(ToQString("このアイテム以下を書き出す"), group);
    ::SetDlgCtrlID(m_top, IDC_TOP);
    groupLayout->addWidget(m_top);
    m_target = new QCheckBox(ToQString("このアイテムを書き出す"), group);
    ::SetDlgCtrlID(m_target, IDC_TARGET);
    groupLayout->addWidget(m_target);
    layout->addWidget(group, 0, 0, 1, 2);
    layout->addWidget(new QLabel(ToQString("著者名:"), this), 1, 0);
    m_author = AddEdit(this, IDC_AUTHOR);
    layout->addWidget(m_author, 1, 1);
    layout->setRowStretch(2, 1);

    // The controls show the text given to the constructor, so `m_optionText` must be set before
    // the page is created.
    SetData(m_optionText);
    return TRUE;
}

int CAntennaPropertyDlg::SetData(const CString& text)
{
    // Kept so that GetData can carry every non-antenna key of the latest text over unchanged.
    m_optionText = text;
    const CAntennaOption option = CAntennaOption::Parse(text);
    // For an option text without ANTENNATARGET or ANTENNATOP, Parse gives target 1 and top 0, so
    // "write this item" is checked and "write below" is not.
    m_top->setChecked(option.top != 0);
    m_target->setChecked(option.target != 0);
    m_author->setText(ToQString(option.author));
    return 1;
}

bool CAntennaPropertyDlg::GetData(CString& text)
{
    CAntennaOption option;
    // Format writes only values that differ from the defaults: an unchecked target becomes
    // ANTENNATARGET 0, and a checked top becomes ANTENNATOP 1.
    option.target = m_target->isChecked() ? 1 : 0;
    option.top = m_top->isChecked() ? 1 : 0;
    option.author = FromQString(m_author->text());
    CPropertyList list(m_optionText);
    // The old antenna keys are removed first. A value put back to its default is absent from
    // Format's text, and would otherwise survive from the old text.
    list.RemoveKeys(CAntennaOption::GetKeys());
    if (!list.Merge(option.Format()))
        return false;
    text = list.GetText();
    return true;
}

std::unique_ptr<CPropertyPageDlg> CAntennaOptionDlgManager::MakePage(const CString& /*text*/)
{
    return FinishPage(std::make_unique<CAntennaOptionDlg>());
}

std::unique_ptr<CPropertyPageDlg> CAntennaPropertyDlgManager::MakePage(const CString& text)
{
    return FinishPage(std::make_unique<CAntennaPropertyDlg>(text));
}

CAntennaOptionDlgManager& GetAntennaOptionDlgManager()
{
    // Created on the first call and kept for the library's lifetime, so every request for this
    // page reaches the same manager.
    static CAntennaOptionDlgManager manager;
    return manager;
}

CAntennaPropertyDlgManager& GetAntennaPropertyDlgManager()
{
    static CAntennaPropertyDlgManager manager;
    return manager;
}
