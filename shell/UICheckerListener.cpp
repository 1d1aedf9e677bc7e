/*
 * Turns checker run events into feedback for the user: a progress bar sized to the run's items, a
 * status-bar line and a log line for each item, and at the end either a queued result dialog for a
 * check run or the fetched headers or body for a single-item view run. The recording base class
 * collects finishedChecks, runKind and the run times that OnRunEnded reads, so each override calls
 * the base before using them.
 */
#include "shell/UICheckerListener.h"

#include "document/QbEditorFace.h"
#include "model/NodeLists.h"
#include "model/QbDoc.h"
#include "platform/window/Wnd.h"
#include "shell/AppServices.h"
#include "ui/CheckResultDlg.h"
#include "ui/ProgressBar.h"

#include <QMetaObject>
#include <QProgressBar>

#include <set>

namespace {

// The services mask the URL's password of every text they show.
CString FormatCheckStatus(const char* format, const CQbObject* node)
{
    CString text;
    text.Format(format, static_cast<LPCSTR>(node->GetStatusText()));
    return text;
}

} // namespace

CUICheckerListener::CUICheckerListener()
    : m_queue(std::make_unique<QObject>())
{
}

CUICheckerListener::~CUICheckerListener() = default;

void CUICheckerListener::OnRunStarted(const CQbObjectVector& items)
{
    CRecordCheckerListener::OnRunStarted(items);
    // A bar left by a run that was ended by force goes now.
    m_progressBar.reset();
    m_progressBar = std::make_unique<CProgressBar>();
    // The range is the item count, and OnItemFinished advances it by one for each item.
    m_progressBar->Create("チェック中", 100, static_cast<int>(items.size()), TRUE, 1);
    // The taskbar button shows no progress on this platform.
    WriteLog("チェックを開始しました。");
}

void CUICheckerListener::OnItemStarted(CQbObject* item)
{
    SetStatusText(FormatCheckStatus("%sのチェックを開始", item));
}

void CUICheckerListener::OnItemProgress(CQbObject* item, std::int32_t bytesRead)
{
    CString format;
    // `%%s` comes out of Format as `%s`, so FormatCheckStatus can then fill in the node's text;
    // for example, 512 bytes gives "%s 512バイト読み込み".
    format.Format("%%s %dバイト読み込み", static_cast<int>(bytesRead));
    SetStatusText(FormatCheckStatus(format, item));
}

void CUICheckerListener::OnItemFinished(CQbObject* item, const CCheckResult& result)
{
    CRecordCheckerListener::OnItemFinished(item, result);
    const CString text = FormatCheckStatus("%sのチェックが終了", item);
    SetStatusText(text);
    WriteLog(text + "。");
    if (m_progressBar)
        m_progressBar->OffsetPos(1);
}

const CCheckResult* CUICheckerListener::FetchedResult(const CQbObjectVector& items) const
{
    // Headers or a body are shown only when the run had exactly one item and that item is the one
    // that finished.
    if (finishedChecks.size() != 1 || items.size() != 1
        || finishedChecks.front().first != items.front())
        return nullptr;
    return &finishedChecks.front().second;
}

void CUICheckerListener::OnRunEnded(const CQbObjectVector& items, BOOL aborted)
{
    WriteLog("チェックが終了しました。");
    CRecordCheckerListener::OnRunEnded(items, aborted);
    if (IsWindow(m_documentWindow))
        ::SendMessage(m_documentWindow, WM_CANCELMODE, 0, 0);
    if (!aborted && m_editor) {
        if (runKind == RUN_CHECK) {
            CCheckStatistics statistics;
            statistics.targets = items;
            statistics.finishedChecks = finishedChecks;
            statistics.start = runStart;
            statistics.end = runEnd;
            // The dialog is queued rather than shown here, so it opens after this run-ended call
            // has returned; the lambda holds its own copy of the statistics.
            QMetaObject::invokeMethod(
                m_queue.get(), [this, statistics] { ShowResult(statistics); },
                Qt::QueuedConnection);
        } else if (runKind == RUN_VIEW_HEADERS || runKind == RUN_VIEW_BODY) {
            if (const CCheckResult* result = FetchedResult(items)) {
                if (runKind == RUN_VIEW_HEADERS)
                    m_editor->ShowFetchedHeaders(items.front(), *result);
                else
                    m_editor->ShowFetchedBody(items.front(), *result);
            }
        }
    }
    // The bar is removed at the end of every run, whether it was aborted or not.
    m_progressBar.reset();
}

void CUICheckerListener::ShowResult(CCheckStatistics statistics)
{
    if (!m_editor)
        return;
    CQbDoc* document = m_editor->GetActiveDocument();
    const CQbObjectVector tree = document && document->GetRoot()
        ? GetObjectAndDescendants(document->GetRoot())
        : CQbObjectVector();
    // Results whose node is no longer in the active document's tree get a null node, so the dialog
    // is not handed a node that has left the tree.
    const std::set<CQbObject*> present(tree.begin(), tree.end());
    for (CFinishedCheck& check : statistics.finishedChecks) {
        if (!present.count(check.first))
            check.first = nullptr;
    }
    CCheckResultDlg dialog(statistics, m_editor, CWnd::FromHandle(m_documentWindow));
    dialog.DoModal();
}
