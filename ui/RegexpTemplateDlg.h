// The template chooser ("正規表現テンプレート選択"): the update-detection
// templates of the template file in a list, so that the check page can take
// one as its pattern and format.
#pragma once

#include "checker/RegexpTemplate.h"
#include "platform/afx/Dialog.h"
#include "platform/ui/ListCtrl.h"

#include <QPointer>

constexpr UINT IDD_REGEXP_TEMPLATE = 168;
constexpr int IDC_TEMPLATE_LIST = 1180;

class CRegexpTemplateDlg : public CDialog
{
public:
    explicit CRegexpTemplateDlg(CWnd* parent = nullptr);
    ~CRegexpTemplateDlg() override;

    // The chosen template after IDOK; empty texts and the time -1 before.
    const CString& GetPattern() const { return m_chosen.pattern; }
    const CString& GetFormat() const { return m_chosen.format; }
    const RegexpTemplate& GetChosenTemplate() const { return m_chosen; }

    // The templates as the dialog read them, in file order.
    const RegexpTemplateList& GetTemplates() const { return m_templates; }
    CListCtrl* GetList() const { return m_list; }

    BOOL OnInitDialog() override;
    // Takes the one selected row; without one the dialog stays open.
    void OnOK() override;

private:
    QPointer<CListCtrl> m_list;
    RegexpTemplateList m_templates;
    RegexpTemplate m_chosen;
};
