/*
 * Thin wrappers that start programs or hand targets to ShellExecuteFile through CChildProcess, and
 * that fetch the texts of system and exception messages for showing.
 */
#include "foundation/ProcessUtils.h"

#include "platform/dialogs/MessageBox.h"
#include "platform/errors/ErrorText.h"
#include "platform/process/ComputerName.h"
#include "platform/process/Process.h"
#include "platform/process/ShellExecute.h"
#include "platform/process/StringResources.h"

BOOL ShellExecuteAndWait(const char* path)
{
    CChildProcess process;
    // Passing the process object lets the call report a started child; an opening that starts none
    // returns TRUE at once without waiting.
    if (!ShellExecuteFile(nullptr, path, &process))
        return FALSE;
    if (process.IsStarted())
        process.Wait();
    return TRUE;
}

BOOL ShellExecuteOpen(HWND /*owner*/, const CString& target)
{
    // Nothing waits for the opened program, and a failure shows nothing.
    ShellExecuteFile("open", target, nullptr);
    return TRUE;
}

BOOL RunProcessAndWait(char* commandLine, BOOL /*hidden*/, DWORD* exitCode)
{
    CChildProcess process;
    // The hidden flag takes no part in starting the process.
    if (!process.Start(CommandLineToArguments(commandLine)))
        return FALSE;
    // Starts at 0 and is copied to exitCode after the wait, when exitCode is given.
    DWORD code = 0;
    process.Wait(&code);
    if (exitCode)
        *exitCode = code;
    return TRUE;
}

BOOL RunProcess(char* commandLine, BOOL /*hidden*/)
{
    CChildProcess process;
    return process.Start(CommandLineToArguments(commandLine));
}

CString GetLastErrorText()
{
    char* buffer = nullptr;
    // The system allocates the buffer. The text is copied into the CString before LocalFree
    // releases it, and a failed lookup leaves buffer null.
    FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM,
        nullptr, GetLastError(), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    if (!buffer)
        return CString();
    CString text = buffer;
    LocalFree(buffer);
    return text;
}

std::string AppendLastErrorText(const char* text)
{
    std::string result = text ? text : "";
    if (!result.empty())
        result += '\n';
    result += GetLastErrorText().Str();
    return result;
}

void ShowLastErrorBox()
{
    MessageBox(nullptr, GetLastErrorText(), "Error", MB_ICONINFORMATION);
}

CString GetExceptionMessage(const CException& exception)
{
    char buffer[1024] = {};
    exception.GetErrorMessage(buffer, sizeof buffer);
    CString text = buffer;
    int length = text.GetLength();
    // Only one closing CR LF is removed; a text of one byte or less is kept as it is.
    if (length > 1 && text[length - 2] == '\r' && text[length - 1] == '\n')
        text = text.Left(length - 2);
    return text;
}

CString LoadCommandTooltip(UINT id)
{
    CString text;
    if (!LoadResourceString(nullptr, id, text))
        return CString();
    // Example: "Open the file\nOpen" gives "Open". A text without a line feed is returned whole,
    // and a missing resource gives "".
    int lineFeed = text.ReverseFind('\n');
    return lineFeed < 0 ? text : text.Mid(lineFeed + 1);
}

CString GetComputerNameText()
{
    char buffer[16] = {};
    DWORD size = sizeof buffer;
    if (!GetComputerNameA(buffer, &size))
        return CString();
    return CString(buffer);
}
