// The protocol of "ftp:" URLs: logs in and looks the URL's path up in its
// folder's listing for the entry's time and size; the file itself is never
// downloaded.
#pragma once

#include "checker/InternetProtocol.h"

class CFTPProtocol : public CInternetProtocol
{
public:
    // Until a user is set, the protocol logs in as the anonymous user "ftp"
    // with kAnonymousPassword; an empty user logs in anonymously too.
    static constexpr const char kAnonymousUser[] = "ftp";
    static constexpr const char kAnonymousPassword[] = "quibel-check@example.com";

    CFTPProtocol();

    // Logs in with the user and password last set.
    HINTERNET Connect(HINTERNET session, const CCheckRequest& request) override;
    // RESULT_OK with status 200, the entry's time and size; RESULT_ERRORUNKNOWN
    // without a message when the listing has no such entry.
    void Execute(const CCheckRequest& request, std::int32_t method, CCheckResult& result) override;
};
