#include "checker/QbLinkChecker.h"

// Built once here, so the worker over the real protocols is compiled with the
// library and not first by whoever starts a run.
template class CQbCheckerThreadT<CHTTPProtocol, CFTPProtocol>;
