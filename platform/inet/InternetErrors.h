// Internal to the network layer: WinINet's error number for what libcurl
// reports.
#pragma once

#include "platform/WinTypes.h"

#include <curl/curl.h>

namespace quibel_inet {

// The error of a failed transfer; certificate failures and a proxy's refusal
// of a tunnel are told apart by what is kept on `easy`.
DWORD InternetErrorFromCurl(CURLcode code, CURL* easy);

} // namespace quibel_inet
