// The link-check and page-save runs of a document window's controller:
// which nodes a run of each kind takes, the settings it starts with, the
// page jobs of a save, who owns the main window's runs, stopping them, and
// the fetched headers and body shown in the page-source dialog. The editing
// commands are QbEditor.cpp's.
#include "document/QbEditor.h"

#include "checker/CheckerConfig.h"
#include "checker/Downloader.h"
#include "checker/DownloaderConfig.h"
#include "checker/DownloaderThread.h"
#include "checker/HTMLFilter.h"
#include "checker/QbChecker.h"
#include "checker/QbLinkChecker.h"
#include "document/EditingFunctions.h"
#include "document/PageSourceViewer.h"
#include "document/QbApp.h"
#include "document/QbDownloaderListener.h"
#include "document/QuibelDoc.h"
#include "foundation/AppPaths.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/QuibelConfig.h"
#include "foundation/UrlParts.h"
#include "foundation/UrlUtils.h"
#include "model/NodeLists.h"
#include "model/QbDoc.h"
#include "platform/dialogs/MessageBox.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A driver is busy from its start until its end has been handled.
template <typename Driver> BOOL IsDriverBusy(Driver* driver)
{
    return driver && driver->IsRunning();
}

// Asks the driver's workers to stop; when they do not, offers to end them by
// force.
template <typename Driver> void StopDriver(Driver* driver)
{
    if (!driver || driver->Stop(FALSE, FALSE))
        return;
    if (AfxMessageBox("スレッドの終了に失敗しました。\nスレッドを強制終了しますか？", MB_YESNO)
        != IDYES)
        return;
    if (!driver->Stop(FALSE, TRUE))
        AfxMessageBox("スレッドの強制終了に失敗しました", MB_OK);
}

// Stops the driver's run when the controller started it; TRUE when it is not
// running afterwards.
template <typename Driver>
BOOL StopOwnedRun(Driver* driver, const CQbEditor* owner, const CQbEditor* editor, BOOL aborted)
{
    return !driver || owner != editor || driver->Stop(aborted, FALSE);
}

// A closing window's run: its listeners are going away, so workers that will
// not stop are ended by force.
template <typename Driver>
void EndOwnedRun(Driver* driver, const CQbEditor* owner, const CQbEditor* editor)
{
    if (driver && owner == editor && !driver->Stop(TRUE, FALSE))
        driver->Stop(TRUE, TRUE);
}

// The save folder for a page save: the default one is missing until the
// first save, which makes it, for this user only. A folder the user chose
// and that is gone stays missing: it is the user's to mend.
BOOL IsSaveFolderReady(const CQuibelConfig& config, const CString& folder)
{
    if (DirectoryExists(folder))
        return TRUE;
    CString chosen = config.SaveDirPath;
    if (!chosen.IsEmpty()) {
        CString standard = GetDefaultSaveFolder();
        AddTrailingChar(chosen, kPathSeparator);
        AddTrailingChar(standard, kPathSeparator);
        if (chosen != standard)
            return FALSE;
    }
    return CreatePrivateDirectoryTree(folder);
}

// One job per address without its fragment, the first node's, with the
// node's credentials (the password in plain text) when that address is on
// the server of the node's own URL.
std::vector<std::unique_ptr<CWebPage>> MakePageJobs(const CQbObjectVector& nodes)
{
    std::vector<std::unique_ptr<CWebPage>> jobs;
    for (CQbObject* node : nodes) {
        const CString url = RemoveUrlFragment(node->GetCheckURLOrURL());
        const bool known = std::any_of(jobs.begin(), jobs.end(),
            [&url](const std::unique_ptr<CWebPage>& job) { return job->url == url; });
        if (known)
            continue;
        auto job = std::make_unique<CWebPage>(url, std::vector<BYTE>());
        // A check URL may be where another server sent an earlier check.
        job->needAuthentication = node->GetPropertyBool("NEEDAUTHENTICATION", false)
            && IsSameOrigin(url, node->GetURL());
        job->user = node->GetPropertyString("USER", "");
        job->password = TransformPassword(node->GetPropertyString("PASSWORD", ""));
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// Starts the driver's run over the items for the listeners, with the
// connection and stop settings every run shares, and records the editor as
// the run's owner. On success the driver owns the prototype and the
// settings; on failure they stay with the caller and the record goes.
template <typename Driver, typename Item, typename Listener, typename Worker, typename Config>
BOOL StartOwnedRun(Driver& driver, CQbEditor*& owner, CQbEditor* editor,
    const std::vector<Item*>& items, const std::vector<Listener*>& listeners,
    std::unique_ptr<Worker>& prototype, std::unique_ptr<Config>& config)
{
    owner = editor;
    driver.RemoveAllListeners();
    for (Listener* listener : listeners)
        driver.AddListener(listener);

    const CQuibelConfig& settings = CQuibelConfig::Instance();
    prototype->SetTimeout(settings.Timeout);
    prototype->SetUseProxy(settings.UseProxy);
    prototype->SetProxyAddress(settings.ProxyAddress);
    prototype->SetProxyPort(settings.PorxyPort);
    prototype->SetTransferTimeLimit(settings.TransferTimeLimit);
    // Twice the longest time-out a worker may wait for one answer.
    config->stopTimeout = static_cast<DWORD>(2 * GetTimeoutRange().second);

    if (!driver.Start(items, prototype.get(), config.get())) {
        if (owner == editor)
            owner = nullptr;
        return FALSE;
    }
    prototype.release();
    config.release();
    return TRUE;
}

} // namespace

void CQbEditor::EndOwnedRuns()
{
    EndOwnedRun(GetChecker(), services->checkRunOwner, this);
    EndOwnedRun(GetDownloader(), services->saveRunOwner, this);
}

BOOL CQbEditor::CanStartCheck(std::int32_t kind, int scope)
{
    return CanRun(GetRunObjects(kind, scope, CQbObjectVector()));
}

BOOL CQbEditor::StartCheck(std::int32_t kind, int scope, const CQbObjectVector& objects,
    const CQbCheckerListenerVector& extraListeners)
{
    const CQbObjectVector items = GetRunObjects(kind, scope, objects);
    if (!CanRun(items))
        return FALSE;
    CQbCheckerListenerVector listeners;
    if (auto* document = dynamic_cast<CQbCheckerListener*>(GetActiveDocument()))
        listeners.push_back(document);
    if (checkListener)
        listeners.push_back(checkListener);
    listeners.insert(listeners.end(), extraListeners.begin(), extraListeners.end());
    for (CQbCheckerListener* listener : listeners)
        listener->SetRunType(kind);
    return StartCheckRun(items, listeners, CreateCheckerConfig(kind));
}

BOOL CQbEditor::StartCheckRun(const CQbObjectVector& objects,
    const CQbCheckerListenerVector& listeners, CCheckerConfig* config)
{
    std::unique_ptr<CCheckerConfig> ownedConfig(config);
    StopOwnedRuns(FALSE);
    CQbChecker* checker = GetChecker();
    if (!checker)
        return FALSE;
    const CQuibelConfig& settings = CQuibelConfig::Instance();
    auto prototype = std::make_unique<CQbCheckerThread>();
    prototype->SetUserAgent(settings.UserAgent.IsEmpty() ? BuildUserAgent() : settings.UserAgent);
    ownedConfig->threadCount = settings.CheckThreadCount;
    return StartOwnedRun(
        *checker, services->checkRunOwner, this, objects, listeners, prototype, ownedConfig);
}

BOOL CQbEditor::ShowHeaders(CQbObject* node, const CCheckResult& result)
{
    if (!node || !services)
        return FALSE;
    return ShowPageSource(services->sourceDialog, node->GetCheckURLOrURL(), result.headers);
}

BOOL CQbEditor::ShowBody(CQbObject* node, const CCheckResult& result)
{
    if (!node || !services)
        return FALSE;
    return ShowPageSource(services->sourceDialog, node->GetCheckURLOrURL(), result.pageText);
}

BOOL CQbEditor::CanSavePages(int scope)
{
    return CanRun(GetSaveObjects(scope, CQbObjectVector()));
}

BOOL CQbEditor::SavePages(int scope, const CQbObjectVector& objects, const CString& content,
    std::unique_ptr<CDownloaderConfig> config)
{
    const CQuibelConfig& settings = CQuibelConfig::Instance();
    const CString folder = settings.GetSaveFolder();
    if (!IsSaveFolderReady(settings, folder)) {
        CString text;
        text.Format("保存先フォルダが存在しません %s", folder.GetString());
        AfxMessageBox(text, MB_OK);
        return FALSE;
    }
    const CQbObjectVector nodes = GetSaveObjects(scope, objects);
    if (!CanRun(nodes))
        return FALSE;
    auto* listener = dynamic_cast<CQbDownloaderListener*>(saveListener);
    auto* document = dynamic_cast<CQuibelDoc*>(GetActiveDocument());
    if (!listener || !document)
        return FALSE;
    listener->SetDocument(document);
    listener->SetSavedNodes(nodes);
    if (!config)
        config = CreateDownloaderConfig();
    return StartPageSaveRun(nodes, {listener}, std::move(config), content);
}

BOOL CQbEditor::StartPageSaveRun(const CQbObjectVector& objects,
    const std::vector<CDownloaderListener*>& listeners, std::unique_ptr<CDownloaderConfig> config,
    const CString& content)
{
    StopOwnedRuns(FALSE);
    CDownloader* downloader = GetDownloader();
    if (!downloader || !config)
        return FALSE;
    // The download protocol keeps its own user agent.
    auto prototype = std::make_unique<CDownloaderThread>();
    prototype->SetFilter(new CQbHTMLFilter(config.get()));

    CString folder = CQuibelConfig::Instance().GetSaveFolder();
    AddTrailingChar(folder, kPathSeparator);
    config->SetFolder(folder);
    // The run grows while it goes on: idle workers wait for linked pages,
    // up to the bounds of the settings.
    config->SetKeepAlive(TRUE);
    const CQuibelConfig& settings = CQuibelConfig::Instance();
    config->jobLimit = settings.SaveJobLimit;
    config->byteLimit = static_cast<std::uint64_t>(settings.SaveSizeLimit) * 1024 * 1024;

    std::vector<std::unique_ptr<CWebPage>> jobs = MakePageJobs(objects);
    if (jobs.size() == 1 && !content.IsEmpty()) {
        std::vector<BYTE>& bytes = jobs.front()->content;
        bytes.insert(bytes.end(), content.GetString(), content.GetString() + content.GetLength());
    }
    std::vector<CWebPage*> items;
    for (const std::unique_ptr<CWebPage>& job : jobs)
        items.push_back(job.get());

    // Refused: the jobs are freed with their owners here.
    if (!StartOwnedRun(
            *downloader, services->saveRunOwner, this, items, listeners, prototype, config))
        return FALSE;
    // The run's listener deletes the jobs at its end.
    for (std::unique_ptr<CWebPage>& job : jobs)
        job.release();
    return TRUE;
}

BOOL CQbEditor::CanStop()
{
    return IsBusy();
}

void CQbEditor::Stop()
{
    CSingleLock lock(&runLock, TRUE);
    StopDriver(GetChecker());
    StopDriver(GetDownloader());
}

BOOL CQbEditor::IsBusy()
{
    CSingleLock lock(&runLock, TRUE);
    return IsDriverBusy(GetChecker()) || IsDriverBusy(GetDownloader());
}

CQbChecker* CQbEditor::GetChecker()
{
    return services ? services->checker : nullptr;
}

CDownloader* CQbEditor::GetDownloader()
{
    return services ? services->downloader : nullptr;
}

CCheckerConfig* CQbEditor::CreateCheckerConfig(std::int32_t kind)
{
    auto* config = new CCheckerConfig;
    switch (kind) {
    case RUN_FETCH_COMMENT:
    case RUN_FETCH_TITLE:
    case RUN_VIEW_BODY:
        config->forcedMethod = REQUEST_GET;
        config->ignoreItemSettings = TRUE;
        if (kind == RUN_FETCH_COMMENT)
            config->pageText = PAGE_TEXT_DIGEST;
        else if (kind == RUN_FETCH_TITLE)
            config->pageText = PAGE_TEXT_TITLE;
        else
            config->pageText = PAGE_TEXT_SOURCE;
        break;
    case RUN_WIZARD_TEST:
        config->ignoreItemSettings = TRUE;
        break;
    case RUN_VIEW_HEADERS:
        config->forcedMethod = REQUEST_HEAD;
        config->ignoreItemSettings = TRUE;
        break;
    default:
        break;
    }
    // Only the wizard's test reads the bodies where the results arrive: it
    // tries each template's expression on the page. The body view shows the
    // text its worker made of the body, the header view a HEAD answer's
    // headers.
    config->keepBodies = kind == RUN_WIZARD_TEST ? TRUE : FALSE;
    return config;
}

CQbObjectVector CQbEditor::GetRunObjects(
    std::int32_t kind, int scope, const CQbObjectVector& objects)
{
    CQbObjectVector nodes;
    switch (kind) {
    case RUN_CHECK:
        nodes = ExpandObjects(GetSelection(), scope);
        break;
    case RUN_FETCH_COMMENT:
    case RUN_FETCH_TITLE:
        nodes = GetSelection();
        break;
    case RUN_WIZARD_TEST:
    case RUN_VIEW_HEADERS:
    case RUN_VIEW_BODY:
        if (!objects.empty())
            nodes = objects;
        else if (CQbObject* current = GetCurrentObject())
            nodes.push_back(current);
        break;
    default:
        break;
    }
    return GetBrowsableTargets(nodes);
}

std::unique_ptr<CDownloaderConfig> CQbEditor::CreateDownloaderConfig()
{
    auto config = std::make_unique<CDownloaderConfig>();
    config->threadCount = 3;
    config->pause = 100;
    config->SetLevel(0);
    config->SetFollowOffsiteLinks(FALSE);
    config->linkConversion = LINKCONVERSION_ABSOLUTE;
    return config;
}

CQbObjectVector CQbEditor::GetSaveObjects(int scope, const CQbObjectVector& objects)
{
    return objects.empty() ? GetRunObjects(RUN_CHECK, scope, CQbObjectVector()) : objects;
}

BOOL CQbEditor::CanRun(const CQbObjectVector& objects)
{
    return !objects.empty() && !IsBusy();
}

BOOL CQbEditor::StopOwnedRuns(BOOL aborted)
{
    if (!services)
        return TRUE;
    const BOOL checkStopped = StopOwnedRun(GetChecker(), services->checkRunOwner, this, aborted);
    const BOOL saveStopped = StopOwnedRun(GetDownloader(), services->saveRunOwner, this, aborted);
    return checkStopped && saveStopped;
}
