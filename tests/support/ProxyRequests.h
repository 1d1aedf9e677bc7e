// What the test proxy (ProxyTestServer) leaves on the requests it passes on.
#pragma once

#include "support/HttpTestServer.h"

#include <string>

namespace testnet {

// tinyproxy names itself in the "Via" header of every request it forwards.
inline bool CameThroughProxy(const RecordedRequest& request)
{
    return request.Header("Via").find("tinyproxy") != std::string::npos;
}

} // namespace testnet
