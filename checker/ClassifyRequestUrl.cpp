/*
 * Sorts a valid request by its scheme number; an invalid one is always other.
 */
#include "checker/ClassifyRequestUrl.h"

int ClassifyRequestUrl(const CCheckRequest& request)
{
    if (!request.valid)
        return REQUEST_URL_OTHER;
    switch (request.schemeNumber) {
    case INTERNET_SCHEME_HTTP:
    case INTERNET_SCHEME_HTTPS:
        return REQUEST_URL_WEB;
    case INTERNET_SCHEME_FILE:
        return REQUEST_URL_LOCAL;
    default:
        // Any other scheme number is matched by name, and only about counts as local.
        return request.scheme == "about" ? REQUEST_URL_LOCAL : REQUEST_URL_OTHER;
    }
}
