// What the user sees of a page-save run of a document window: a progress bar
// in the main window's status bar, a status text per job and log lines; the
// saved start pages are recorded in their nodes' "PATH" property.
//
// The run's jobs belong to the run; this listener deletes every one of them
// when it hears of the run's end. A node that has left the document by the
// time its page is saved (and may have been freed) is not touched.
#pragma once

#include "document/QbDownloaderListener.h"
#include "model/QbObject.h"
#include "platform/window/WinMessages.h"

#include <cstdint>
#include <memory>
#include <vector>

class CProgressBar;
class CQuibelDoc;

// To a document window; wParam the node to select. Sent when a page-save run
// over exactly one node ends.
constexpr UINT WM_SELECTOBJECT = WM_APP + 1101;

class CUIDownloaderListener : public CQbDownloaderListener
{
public:
    CUIDownloaderListener();
    ~CUIDownloaderListener() override;

    // Set by the page-save starter before each run: the document and the
    // nodes whose pages are saved (not owned).
    void SetDocument(CQuibelDoc* document) override { m_document = document; }
    void SetSavedNodes(const CQbObjectVector& nodes) override { m_savedNodes = nodes; }
    // Set by the document window.
    void SetDocumentWindow(HWND window) { m_documentWindow = window; }

    void OnRunStarted(const std::vector<CWebPage*>& jobs) override;
    void OnItemStarted(CWebPage* job) override;
    void OnItemProgress(CWebPage* job, std::int32_t bytesRead) override;
    void OnItemFinished(CWebPage* job, const CCheckResult& result) override;
    void OnRunEnded(const std::vector<CWebPage*>& jobs, BOOL aborted) override;

    // The run's bar; null between runs.
    CProgressBar* GetProgressBar() const { return m_progressBar.get(); }

private:
    // The saved nodes that are still in the document's tree.
    CQbObjectVector NodesInDocument() const;

    CQuibelDoc* m_document = nullptr;
    std::unique_ptr<CProgressBar> m_progressBar;
    // The start pages: the jobs the run began with.
    std::vector<CWebPage*> m_startJobs;
    CQbObjectVector m_savedNodes;
    HWND m_documentWindow = nullptr;
};
