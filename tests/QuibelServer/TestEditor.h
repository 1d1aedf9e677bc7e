// Test editors: copies of a program that plays a running editor's main
// window (editor/TestEditorMain.cpp) and records what reaches it in a log file, and
// the helpers that start them and read their logs.
#pragma once

#include "platform/WinTypes.h"

#include <QProcess>

#include <string>
#include <vector>

namespace servertest {

// Points XDG_RUNTIME_DIR at a new folder for one test, so only the editors
// that test starts are found.
class CScopedRuntimeFolder
{
public:
    CScopedRuntimeFolder();
    ~CScopedRuntimeFolder();
    CScopedRuntimeFolder(const CScopedRuntimeFolder&) = delete;
    CScopedRuntimeFolder& operator=(const CScopedRuntimeFolder&) = delete;

private:
    std::string m_previous;
};

// One WM_COPYDATA block a test editor received.
struct ReceivedRequest
{
    ULONG_PTR code = 0;
    DWORD size = 0;
    std::string bytes;
};

// A new log file path for a test editor.
std::string NewEditorLogPath();
// The lines a test editor appended to its log file.
std::vector<std::string> ReadLog(const std::string& path);
std::vector<ReceivedRequest> ReadRequests(const std::string& path);
// Waits (with a generous deadline) until the log holds a line that starts
// with `prefix`; the line, or empty.
std::string WaitForLine(const std::string& path, const std::string& prefix);
// The window a process published; null when none.
HWND WindowOfProcess(DWORD pid);
// Ends a test editor through its window and waits until the process is gone
// and reaped; false when it is still there (or left a zombie) at the deadline.
bool QuitEditor(HWND window, DWORD pid);

// A test editor started by the test itself, titled `title` (code page
// 932); `answer` is its answer to WM_FINDEDITOR.
class CTestEditor
{
public:
    explicit CTestEditor(const std::string& title, long answer = 1001);
    ~CTestEditor();
    CTestEditor(const CTestEditor&) = delete;
    CTestEditor& operator=(const CTestEditor&) = delete;

    HWND Window() const { return m_window; }
    const std::string& LogPath() const { return m_log; }
    std::vector<ReceivedRequest> Requests() const { return ReadRequests(m_log); }
    // Waits for the request number `count` and returns every one so far.
    std::vector<ReceivedRequest> WaitForRequests(std::size_t count) const;
    std::vector<std::string> Log() const { return ReadLog(m_log); }

private:
    std::string m_log;
    QProcess m_process;
    HWND m_window = nullptr;
};

} // namespace servertest
