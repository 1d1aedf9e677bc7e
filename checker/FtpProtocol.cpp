#include "checker/FtpProtocol.h"

CFTPProtocol::CFTPProtocol()
{
    m_user = kAnonymousUser;
    m_password = kAnonymousPassword;
}

HINTERNET CFTPProtocol::Connect(HINTERNET session, const CCheckRequest& request)
{
    return Proxy().ConnectFtp(session, request, m_user, m_password);
}

void CFTPProtocol::Execute(const CCheckRequest& request, std::int32_t, CCheckResult& result)
{
    // The result code tells whether the entry was found.
    if (!Proxy().FtpStat(ConnectionHandle(), request, result) && !IsActive())
        result.message.Empty(); // a stopped check says nothing
}
