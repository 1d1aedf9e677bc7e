#include "checker/Downloader.h"

CDownloader::~CDownloader() = default;

// Built once here, so the driver over page jobs is compiled with the library
// and not first by whoever starts a run.
template class CChecker<CWebPage>;
