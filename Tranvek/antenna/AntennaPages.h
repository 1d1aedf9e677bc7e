// The two antenna pages: the option page (a tab of the editor's options
// dialog) edits the template file and the page title; the property page (a
// tab of the editor's property dialog of one item) edits the item's three
// antenna keys.
#pragma once

#include "Tranvek/plugin/PropertyDlgManager.h"

class QCheckBox;
class QLineEdit;

class CAntennaOptionDlg : public CPropertyPageDlg
{
public:
    static constexpr UINT IDD = 1001;
    static constexpr int IDC_TEMPLATE = 1004;
    static constexpr int IDC_BROWSE = 1005;
    static constexpr int IDC_TITLE = 1006;

    CAntennaOptionDlg();

    // Builds the controls and shows the settings as the file has them.
    BOOL OnInitDialog() override;
    // The page does not use the editor's text.
    int SetData(const CString& text) override;
    // Stores both settings at once; `text` stays empty.
    bool GetData(CString& text) override;

private:
    void OnBrowse();

    QLineEdit* m_template = nullptr;
    QLineEdit* m_title = nullptr;
};

class CAntennaPropertyDlg : public CPropertyPageDlg
{
public:
    static constexpr UINT IDD = 5001;
    static constexpr int IDC_TOP = 1002;
    static constexpr int IDC_AUTHOR = 1003;
    static constexpr int IDC_TARGET = 5006;

    // `optionText`: the item's option text.
    explicit CAntennaPropertyDlg(const CString& optionText);

    BOOL OnInitDialog() override;
    int SetData(const CString& text) override;
    // The item's option text with the three antenna keys rewritten and every
    // other key as it was; refused when the list cannot hold the author.
    bool GetData(CString& text) override;

private:
    CString m_optionText;
    QCheckBox* m_top = nullptr;
    QCheckBox* m_target = nullptr;
    QLineEdit* m_author = nullptr;
};

class CAntennaOptionDlgManager : public CPropertyDlgManager
{
protected:
    std::unique_ptr<CPropertyPageDlg> MakePage(const CString& text) override;
};

class CAntennaPropertyDlgManager : public CPropertyDlgManager
{
protected:
    std::unique_ptr<CPropertyPageDlg> MakePage(const CString& text) override;
};

// The library's one manager of each page.
CAntennaOptionDlgManager& GetAntennaOptionDlgManager();
CAntennaPropertyDlgManager& GetAntennaPropertyDlgManager();
