// The node property page "チェック": how the node's link is requested and how
// an update of its page is judged, with the settings of the judgement by
// regular expression. The settings can be tried on the page text of the
// page-source dialog (fetched first when the text there is not the node's),
// taken from a template, or chosen by the check wizard.
//
// Every modal step (a message box, the template dialog, the wizard) may
// outlive the page: the property dialog can be closed meanwhile. The page is
// never touched after a modal step without first finding it still there.
#pragma once

#include "checker/RegexpTemplate.h"
#include "ui/CheckMethodControls.h"
#include "ui/PropertyPages.h"

#include <functional>

class CSrcDlg;

constexpr UINT IDD_PROPERTY_CHECK = 161;
constexpr int IDC_CHECK_SEARCH = 1018;
constexpr int IDC_CHECK_REPLACE = 1071;
constexpr int IDC_CHECK_MATCH_INDEX = 1205;
constexpr int IDC_CHECK_MATCH_INDEX_LABEL = 1209;
constexpr int IDC_CHECK_CASE = 1162;
constexpr int IDC_CHECK_TO_HALF_WIDTH = 1237;
constexpr int IDC_CHECK_CONVERT_TIME = 1199;
constexpr int IDC_CHECK_TEMPLATE = 1115;
constexpr int IDC_CHECK_TEST = 1099;
constexpr int IDC_CHECK_WIZARD = 1167;

// Runs the template dialog: TRUE with the chosen template's pattern and
// format. The template dialog unless another chooser is put in its place;
// without one the template button does nothing. Returns the chooser it
// replaces.
using RegexpTemplateChooser = std::function<BOOL(CString& pattern, CString& format)>;
RegexpTemplateChooser SetRegexpTemplateChooser(RegexpTemplateChooser chooser);

// "検索結果: <match> -> <result>": the match or "検索失敗", then "置換失敗"
// without a match, else the replaced text, with its time (or "時刻変換失敗")
// when the settings read one.
CString FormatRegexpTestLine(
    const RegexpSearchSettings& settings, const RegexpSearchResult& outcome);

class CCheckPropertyDlg : public CPropertyPage
{
public:
    explicit CCheckPropertyDlg(CPropertyEditor* editor);

    CString GetTitle() override;
    BOOL OnInitDialog() override;
    // The controls from the working copy.
    void OnActivate() override;
    // Refuses a pattern that does not compile while the expression is used,
    // and a value that the node's property list cannot hold; then nothing of
    // the working copy has changed.
    BOOL Apply() override;
    // The source dialog's text changed: the test runs on it while the page
    // window exists (1), else nothing (0).
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The buttons.
    void OnTest();
    void OnTemplate();
    void OnWizard();

private:
    // The judgements from the request, then the expression's controls from
    // its box.
    void UpdateEnabling();
    void EnableRegexControls();
    void FillMatchControls(const RegexpSearchSettings& settings);
    // The source dialog shows the page text the working copy's settings
    // would be tried on.
    bool IsSourceFresh(CSrcDlg& source, const CQbObject& node) const;
    void RunTest();

    CCheckMethodControls m_controls;
};
