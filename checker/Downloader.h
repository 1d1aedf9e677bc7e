// The driver of page-save runs; the main window keeps one. Its items are
// page jobs, which the run's listener deletes when it is told that the run
// ended (the workers add jobs to the run while it goes on); the jobs of a run
// ended by force, which tells no listener, the driver deletes itself.
#pragma once

#include "checker/Checker.h"
#include "checker/CheckerListener.h"
#include "checker/WebPage.h"

class CDownloaderListener : public CCheckerListener<CWebPage>
{
};

class CDownloader : public CChecker<CWebPage>
{
public:
    CDownloader() = default;
    ~CDownloader() override;

protected:
    void OnRunTerminated(const std::vector<CWebPage*>& jobs) override;
};
