/*
 * Lays out the shared request radios and the date and size boxes, without the expression box,
 * loads them from the configuration's CheckMethod, and writes them back there on Apply.
 */
#include "ui/CheckOptionDlg.h"

#include "foundation/QuibelConfig.h"
#include "platform/text/QtText.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

CCheckOptionDlg::CCheckOptionDlg()
    : CTabPageDialog(IDD_CHECK_OPTION)
{
}

CString CCheckOptionDlg::GetTitle()
{
    return "チェック";
}

BOOL CCheckOptionDlg::OnInitDialog()
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_controls.CreateRequestGroup(this, "標準のリクエスト方法"));
    auto* judge = new QGroupBox(ToQString("標準の判定方法"), this);
    auto* judgeLayout = new QVBoxLayout(judge);
    m_controls.CreateJudgeBoxes(judge, false);
    judgeLayout->addWidget(m_controls.date.data());
    judgeLayout->addWidget(m_controls.size.data());
    layout->addWidget(judge);
    layout->addStretch();
    m_controls.SetMethod(CQuibelConfig::Instance().CheckMethod);
    return TRUE;
}

BOOL CCheckOptionDlg::Apply()
{
    // The stored value is changed only while the page has a window; otherwise it is left as it
    // was.
    if (GetSafeHwnd())
        CQuibelConfig::Instance().CheckMethod = m_controls.GetMethod();
    return TRUE;
}
