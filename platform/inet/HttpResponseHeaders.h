// Internal to the network layer: the header block of one HTTP response and
// the header queries of HttpQueryInfo on it.
#pragma once

#include "platform/WinTypes.h"

#include <string>
#include <vector>

namespace quibel_inet {

class CHttpResponseHeaders
{
public:
    // Starts a new block with its status line ("HTTP/1.1 200 OK").
    void Begin(const std::string& statusLine);
    // One header line as received, without its line end; a line starting
    // with a blank continues the previous one.
    void AddLine(const std::string& line);

    // The status code of the status line; 0 when it has none.
    int StatusCode() const;
    bool IsEmpty() const { return m_statusLine.empty(); }

    // HttpQueryInfoA on this block: FALSE with the last error on failure.
    BOOL Query(DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index) const;

private:
    std::string m_statusLine;
    std::vector<std::string> m_lines;
};

} // namespace quibel_inet
