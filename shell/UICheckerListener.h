// What the user sees of a link-check run of a document window: a progress
// bar in the main window's status bar, a status text per item and log lines;
// at the end the check result dialog, or for a fetch of one page's headers
// or body the page-source dialog.
//
// The result dialog is modal, so it opens from a queued call once the
// driver has finished telling the run's end: a run started from the dialog
// then keeps its listeners, and the ended run's nodes are no longer marked
// as being checked. Texts go through the log and status services, which
// never show a URL's password.
#pragma once

#include "ui/CheckStatistics.h"

#include <QObject>

#include <memory>

class CProgressBar;
class CQbEditorFace;

class CUICheckerListener : public CRecordCheckerListener
{
public:
    CUICheckerListener();
    ~CUICheckerListener() override;

    // Set by the document window when it makes its editing controller.
    void SetEditor(CQbEditorFace* editor) { m_editor = editor; }
    void SetDocumentWindow(HWND window) { m_documentWindow = window; }

    void OnRunStarted(const CQbObjectVector& items) override;
    void OnItemStarted(CQbObject* item) override;
    void OnItemProgress(CQbObject* item, std::int32_t bytesRead) override;
    void OnItemFinished(CQbObject* item, const CCheckResult& result) override;
    void OnRunEnded(const CQbObjectVector& items, BOOL aborted) override;

    // The run's bar; null between runs.
    CProgressBar* GetProgressBar() const { return m_progressBar.get(); }

private:
    // Runs the result dialog; finished checks whose node has left the
    // document meanwhile (and may be freed) keep their count but not their
    // node.
    void ShowResult(CCheckStatistics statistics);
    // The single fetched node's result, when the run was about that node.
    const CCheckResult* FetchedResult(const CQbObjectVector& items) const;

    std::unique_ptr<CProgressBar> m_progressBar;
    CQbEditorFace* m_editor = nullptr;
    HWND m_documentWindow = nullptr;
    // Calls queued for this listener go with it.
    std::unique_ptr<QObject> m_queue;
};
