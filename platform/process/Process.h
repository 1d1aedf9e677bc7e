// Other programs, started with an argument vector and never through a shell,
// so no text given to them can become a command.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <string>
#include <vector>

// A Windows command line taken apart by the Windows rules: the first token is
// the program (quoted, or up to the first blank); in the arguments a double
// quote toggles quoting, 2n backslashes before a quote give n backslashes and
// 2n+1 give n and a literal quote. The second byte of a double-byte character
// is never taken for a backslash or a quote.
std::vector<CString> CommandLineToArguments(const char* commandLine);

class CChildProcess
{
public:
    CChildProcess() = default;
    // A process nobody waited for is left running and reaped when it ends.
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // arguments[0] names the program; without a '/' it is looked for on PATH.
    // A program name that starts with '-' is refused. FALSE with the Windows
    // error (ERROR_FILE_NOT_FOUND for a missing program) when it cannot start.
    BOOL Start(const std::vector<CString>& arguments);
    // The same with arguments already in the system's form: names on disk
    // and UTF-8 texts.
    BOOL StartNative(const std::vector<std::string>& arguments);
    // Waits without a time-out and gives the exit code (128 + the signal
    // number for a process ended by a signal). On the user-interface thread
    // the windows keep painting meanwhile; user input waits.
    BOOL Wait(DWORD* exitCode = nullptr);
    // Gives up the process: it runs on and is reaped when it ends.
    void Detach();

    BOOL IsStarted() const { return m_pid > 0; }
    DWORD GetProcessId() const { return m_pid > 0 ? static_cast<DWORD>(m_pid) : 0; }

private:
    int m_pid = 0;
};
