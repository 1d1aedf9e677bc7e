// A page-save run of a test on a real driver and real workers: the settings
// every test's run starts from, and a run started and waited for.
#pragma once

#include "checker/Downloader.h"
#include "checker/DownloaderConfig.h"
#include "checker/DownloaderThread.h"
#include "support/EventPump.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testenv {

// Saves below the folder ("/"-terminated) without a pause between fetches;
// a loaded machine must not make the test lose a result.
inline std::unique_ptr<CDownloaderConfig> MakePageSaveConfig(const std::string& folder)
{
    auto config = std::make_unique<CDownloaderConfig>();
    config->SetFolder(folder.c_str());
    config->pause = 0;
    config->messageTimeout = 60000;
    return config;
}

// Runs the driver over the jobs with the settings, the listeners registered
// in their order, and handles the run's messages until `ended`; false when
// it did not start (the jobs are deleted) or did not end in time. `prepare`
// may change the prototype worker's settings.
inline bool RunPageSave(CDownloader& downloader, const std::vector<CWebPage*>& jobs,
    std::unique_ptr<CDownloaderConfig> config, const std::vector<CDownloaderListener*>& listeners,
    const std::function<bool()>& ended, const std::function<void(CDownloaderThread&)>& prepare = {})
{
    auto prototype = std::make_unique<CDownloaderThread>();
    prototype->SetTimeout(20000);
    if (prepare)
        prepare(*prototype);
    prototype->SetFilter(new CQbHTMLFilter(config.get()));
    downloader.RemoveAllListeners();
    for (CDownloaderListener* listener : listeners)
        downloader.AddListener(listener);
    if (!downloader.Start(jobs, prototype.get(), config.get())) {
        for (CWebPage* job : jobs)
            delete job;
        return false;
    }
    prototype.release();
    config.release();
    return PumpUntil(ended, 60000);
}

} // namespace testenv
