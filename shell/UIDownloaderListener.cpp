#include "shell/UIDownloaderListener.h"

#include "document/QuibelDoc.h"
#include "foundation/UrlUtils.h"
#include "model/NodeLists.h"
#include "platform/window/Wnd.h"
#include "shell/AppServices.h"
#include "ui/ProgressBar.h"

#include <QProgressBar>

#include <algorithm>
#include <set>

namespace {

// The services mask the URL's password of every text they show.
CString FormatJobStatus(const char* format, const CWebPage* job)
{
    CString text;
    text.Format(format, job->url.GetString());
    return text;
}

} // namespace

CUIDownloaderListener::CUIDownloaderListener() = default;

CUIDownloaderListener::~CUIDownloaderListener() = default;

CQbObjectVector CUIDownloaderListener::NodesInDocument() const
{
    if (!m_document || !m_document->GetRoot())
        return {};
    const CQbObjectVector tree = GetObjectAndDescendants(m_document->GetRoot());
    const std::set<CQbObject*> present(tree.begin(), tree.end());
    CQbObjectVector nodes;
    for (CQbObject* node : m_savedNodes) {
        if (present.count(node))
            nodes.push_back(node);
    }
    return nodes;
}

void CUIDownloaderListener::OnRunStarted(const std::vector<CWebPage*>& jobs)
{
    if (m_document) {
        m_document->SetModifiedFlag(TRUE);
        for (CQbObject* node : NodesInDocument())
            m_document->SetObjectState(node, STATE_DOWNLOADING);
    }
    m_startJobs = jobs;
    // A bar left by a run that was ended by force goes now.
    m_progressBar.reset();
    m_progressBar = std::make_unique<CProgressBar>();
    m_progressBar->Create("ダウンロード中", 100, static_cast<int>(jobs.size()), TRUE, 1);
    WriteLog("ダウンロードを開始しました。");
}

void CUIDownloaderListener::OnItemStarted(CWebPage* job)
{
    SetStatusText(FormatJobStatus("%sのダウンロードを開始", job));
}

void CUIDownloaderListener::OnItemProgress(CWebPage* job, std::int32_t bytesRead)
{
    CString format;
    format.Format("%%s %dバイト読み込み", static_cast<int>(bytesRead));
    SetStatusText(FormatJobStatus(format, job));
}

void CUIDownloaderListener::OnItemFinished(CWebPage* job, const CCheckResult& result)
{
    const CString text = FormatJobStatus("%sのダウンロードが終了", job);
    SetStatusText(text);
    WriteLog(text + "。");
    if (m_progressBar) {
        // The queue grows while linked pages are added.
        m_progressBar->SetRange(0, result.itemCount);
        m_progressBar->OffsetPos(1);
    }
    // Only a start page names a node's saved copy, and only once its file is
    // written: a job that was not saved keeps no name, and the node keeps
    // its earlier copy.
    if (std::find(m_startJobs.begin(), m_startJobs.end(), job) == m_startJobs.end()
        || job->localName.IsEmpty() || result.resultCode == RESULT_ERRORSAVE)
        return;
    for (CQbObject* node : NodesInDocument()) {
        if (RemoveUrlFragment(node->GetCheckURLOrURL()) == job->url)
            node->SetPropertyString("PATH", job->localName, "");
    }
}

void CUIDownloaderListener::OnRunEnded(const std::vector<CWebPage*>& jobs, BOOL)
{
    WriteLog("ダウンロードが終了しました。");
    if (IsWindow(m_documentWindow))
        ::SendMessage(m_documentWindow, WM_CANCELMODE, 0, 0);
    const CQbObjectVector nodes = NodesInDocument();
    if (m_savedNodes.size() == 1 && nodes.size() == 1 && IsWindow(m_documentWindow))
        ::SendMessage(
            m_documentWindow, WM_SELECTOBJECT, reinterpret_cast<WPARAM>(nodes.front()), 0);
    if (m_document)
        m_document->ResetBusyStates(nodes);
    m_progressBar.reset();
    m_startJobs.clear();
    for (CWebPage* job : jobs)
        delete job;
}
