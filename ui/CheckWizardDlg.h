// The check wizard: finds out by trial how an entry's page can be watched
// for updates. One test run sends a HEAD and a GET request for the entry's
// address; when it ends, a fixed list of candidate check settings (the date
// of the HEAD answer, the date of the GET answer, then every update template
// on the GET body) is tried in order, and the first that yields an update
// time is chosen. The user follows the run and the analysis in a log and
// takes the choice with OK.
//
// The wizard listens to its own run. It changes nothing in the document:
// the caller reads the chosen candidate and its result before the wizard
// object goes, which deletes the candidates.
#pragma once

#include "checker/RegexpTemplate.h"
#include "platform/afx/Dialog.h"
#include "ui/CheckStatistics.h"

#include <QPointer>

#include <memory>
#include <vector>

class CLogEdit;
class CQbEditor;

constexpr int IDC_WIZARD_NOTE = 1100;
constexpr int IDC_WIZARD_RUN = 1170;
constexpr int IDC_WIZARD_STOP = 1186;
constexpr int IDC_WIZARD_LOG = 1018;
constexpr int IDC_WIZARD_RESULT_GROUP = 1175;
constexpr int IDC_WIZARD_UPDATE_TIME = 1169;
constexpr int IDC_WIZARD_REQUEST = 1168;
constexpr int IDC_WIZARD_JUDGEMENT = 1171;

// "HEADリクエストのみ", "GETリクエストのみ" or "不明" for the node's flags.
CString GetWizardRequestText(const CQbObject& node);
// "日付による判定", "サイズの変化による判定", "正規表現による判定 (pattern,
// format)" or "不明".
CString GetWizardJudgementText(const CQbObject& node);

class CCheckWizardDlg : public CDialog, public CRecordCheckerListener
{
public:
    // The node is copied: the wizard never reads it again, so the caller's
    // node may change or go while the wizard is open.
    CCheckWizardDlg(CQbEditor* editor, const CQbObject* node, CWnd* parent);
    // Deletes the candidates, once no run can use them any more.
    ~CCheckWizardDlg() override;

    BOOL OnInitDialog() override;
    // Only a successful analysis can be taken.
    void OnOK() override;
    // A run still under way is stopped before the dialog closes.
    void OnCancel() override;

    // "実行": a new test run with new candidates, unless a run of the main
    // window is active.
    void OnRun();
    // "中止": stops the run; the checks that finished are still analysed.
    void OnStop();

    void OnRunStarted(const CQbObjectVector& items) override;
    void OnItemStarted(CQbObject* item) override;
    void OnItemProgress(CQbObject* item, std::int32_t bytesRead) override;
    void OnItemFinished(CQbObject* item, const CCheckResult& result) override;
    // The analysis.
    void OnRunEnded(const CQbObjectVector& items, BOOL aborted) override;

    // The chosen candidate (null without a successful analysis) and the
    // result that made it succeed.
    CQbObject* GetChosenObject() const { return m_chosen; }
    const CCheckResult& GetChosenResult() const { return m_chosenResult; }
    bool IsRunning() const { return m_running; }
    const std::vector<CQbObject*>& GetCandidates() const { return m_candidates; }

protected:
    // The update templates to try; those of the program's template file.
    virtual RegexpTemplateList LoadTemplates();

private:
    void UpdateButtons();
    void ClearLog();
    void Log(const char* text);
    void SetResultTexts(const CString& request, const CString& judgement, const CString& time);
    void BuildCandidates();
    void DeleteCandidates();

    CQbEditor* m_editor;
    std::unique_ptr<CQbObject> m_node;
    bool m_success = false;
    CQbObject* m_chosen = nullptr;
    CCheckResult m_chosenResult;
    bool m_running = false;
    // Owned; a run that could not be stopped keeps them until it ends.
    std::vector<CQbObject*> m_candidates;
    std::unique_ptr<CLogEdit> m_log;
};
