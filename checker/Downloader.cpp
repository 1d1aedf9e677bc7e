#include "checker/Downloader.h"

CDownloader::~CDownloader()
{
    // Here, not in the base's destructor: only from here does a run ended
    // by force still reach OnRunTerminated and free its jobs.
    EndRunForGood();
}

void CDownloader::OnRunTerminated(const std::vector<CWebPage*>& jobs)
{
    for (CWebPage* job : jobs)
        delete job;
}

// Built once here, so the driver over page jobs is compiled with the library
// and not first by whoever starts a run.
template class CChecker<CWebPage>;
