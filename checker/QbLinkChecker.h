// The link-check worker of the program: the worker over the real HTTP and FTP
// protocols (the template itself stays free of them so that it can run over
// stand-ins).
#pragma once

#include "checker/FtpProtocol.h"
#include "checker/HttpProtocol.h"
#include "checker/QbCheckerThread.h"

using CQbCheckerThread = CQbCheckerThreadT<CHTTPProtocol, CFTPProtocol>;
