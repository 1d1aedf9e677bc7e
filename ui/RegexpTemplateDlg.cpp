/*
 * Lists the regexp templates read from the template file, one row per template with its title,
 * sample, pattern and format, and hands the row picked back through m_chosen once OK is accepted.
 * OnInitDialog loads m_templates and stores each row's index into that vector as the row's item
 * data. OnOK reads the index back, so the list and m_templates have to stay in step for the
 * dialog's whole life.
 */
#include "ui/RegexpTemplateDlg.h"

#include "foundation/AppPaths.h"
#include "platform/text/QtText.h"

#include <QVBoxLayout>

CRegexpTemplateDlg::CRegexpTemplateDlg(CWnd* parent)
    : CDialog(IDD_REGEXP_TEMPLATE, parent)
{
}

CRegexpTemplateDlg::~CRegexpTemplateDlg() = default;

BOOL CRegexpTemplateDlg::OnInitDialog()
{
    setWindowTitle(ToQString("正規表現テンプレート選択"));
    setSizeGripEnabled(true);
    resize(480, 280);
    auto* layout = new QVBoxLayout(this);
    auto* list = new CListCtrl;
    RECT place {0, 0, 460, 220};
    list->Create(WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, place, this,
        IDC_TEMPLATE_LIST);
    list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_list = list;
    // The list grows with the dialog; the buttons keep to the bottom right.
    layout->addWidget(list, 1);
    AddOkCancelRow(layout);
    // The layout is applied now so that the list already has its laid-out size when its client
    // width is read below.
    layout->activate();

    m_templates = LoadRegexpTemplates(GetRegexpTemplateFilePath());

    RECT client;
    list->GetClientRect(&client);
    // Each column starts at a quarter of the list's client width, e.g. 115 for a width of 460; the
    // autosize loop below then fits every column to its texts.
    const int quarter = (client.right - client.left) / 4;
    const char* const titles[] = {"タイトル", "サンプル", "検索", "置換"};
    for (int column = 0; column < 4; ++column) {
        LVCOLUMN info;
        info.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        info.fmt = LVCFMT_LEFT;
        info.cx = quarter;
        info.text = titles[column];
        list->InsertColumn(column, info);
    }
    for (std::size_t index = 0; index < m_templates.size(); ++index) {
        const RegexpTemplate& entry = m_templates[index];
        const int row = list->InsertItem(static_cast<int>(index), entry.title);
        // The item data is the vector index, not the row, so the template is still found if rows
        // change order.
        list->SetItemData(row, index);
        list->SetItemText(row, 1, entry.sample);
        list->SetItemText(row, 2, entry.pattern);
        list->SetItemText(row, 3, entry.format);
    }
    for (int column = 0; column < 4; ++column)
        list->SetColumnWidth(column, LVSCW_AUTOSIZE);
    return TRUE;
}

void CRegexpTemplateDlg::OnOK()
{
    CListCtrl* list = m_list;
    // With no list or no single selected row the dialog stays open.
    if (!list || list->GetSelectedCount() != 1)
        return;
    const int row = list->GetNextItem(-1, LVNI_SELECTED);
    const DWORD_PTR index = list->GetItemData(row);
    // An index past the templates leaves the dialog open and m_chosen unchanged.
    if (index >= m_templates.size())
        return;
    m_chosen = m_templates[index];
    CDialog::OnOK();
}
