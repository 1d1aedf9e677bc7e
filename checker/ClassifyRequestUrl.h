// How a request's URL is reached: over the web, or as a local file or page
// of the program's own.
#pragma once

#include "foundation/UrlParts.h"

constexpr int REQUEST_URL_OTHER = 0; // another scheme, or not cracked
constexpr int REQUEST_URL_WEB = 1; // http or https
constexpr int REQUEST_URL_LOCAL = 2; // file, or "about"

int ClassifyRequestUrl(const CCheckRequest& request);
