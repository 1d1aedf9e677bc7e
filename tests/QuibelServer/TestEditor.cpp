/*
 * Starts test editor processes and reads what they log. Each editor gets its own log path, and its
 * settings are passed through the environment. The constructor waits for the editor's "ready" line
 * before looking up its window by process id. Every wait pumps events while it re-reads the whole
 * log, until a condition holds or the sixty-second deadline passes. CScopedRuntimeFolder swaps
 * XDG_RUNTIME_DIR for one test and sets the old value back afterwards.
 */
#include "TestEditor.h"

#include "platform/text/QtText.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/window/Wnd.h"
#include "support/EventPump.h"
#include "support/TestEnvironment.h"

#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace servertest {

namespace {

// Must equal the value that TestEditorMain.cpp handles, or a posted quit is ignored.
constexpr UINT WM_TEST_QUIT = WM_APP + 77;
// Only a fault takes this long; a test editor starts in well under a second.
constexpr int kDeadline = 60000;

// Numbers log files within this process so that two editors never share a log: log1, log2 and so
// on.
int g_editorCount = 0;

BOOL CollectWindow(HWND window, LPARAM parameter)
{
    // Returning TRUE keeps the enumeration going, so every top-level window is gathered.
    reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
    return TRUE;
}

} // namespace

std::string NewEditorLogPath()
{
    return testenv::MakeTempFolder("editor-log") + "/log" + std::to_string(++g_editorCount);
}

CScopedRuntimeFolder::CScopedRuntimeFolder()
{
    const char* previous = std::getenv("XDG_RUNTIME_DIR");
    m_previous = previous ? previous : "";
    setenv("XDG_RUNTIME_DIR", testenv::MakeTempFolder("runtime").c_str(), 1);
}

CScopedRuntimeFolder::~CScopedRuntimeFolder()
{
    setenv("XDG_RUNTIME_DIR", m_previous.c_str(), 1);
}

std::vector<std::string> ReadLog(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<ReceivedRequest> ReadRequests(const std::string& path)
{
    std::vector<ReceivedRequest> requests;
    for (const std::string& line : ReadLog(path)) {
        std::istringstream in(line);
        std::string word;
        std::string hex;
        ReceivedRequest request;
        // Lines without the "copydata" word, such as "start", "ready" or "activated", are skipped.
        // Lines missing a code or a size are skipped too.
        if (!(in >> word) || word != "copydata" || !(in >> request.code >> request.size))
            continue;
        in >> hex;
        // Reads two hex digits per byte and ignores a trailing odd digit. For example, "7400"
        // gives 't' and '\0'; an empty block leaves the bytes empty.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            request.bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        requests.push_back(request);
    }
    return requests;
}

std::string WaitForLine(const std::string& path, const std::string& prefix)
{
    std::string found;
    // Each poll re-reads the file from the start. The first matching line wins, and a timeout
    // leaves the result empty.
    testenv::PumpUntil(
        [&] {
            for (const std::string& line : ReadLog(path)) {
                if (line.compare(0, prefix.size(), prefix) == 0) {
                    found = line;
                    return true;
                }
            }
            return false;
        },
        kDeadline);
    return found;
}

HWND WindowOfProcess(DWORD pid)
{
    std::vector<HWND> windows;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
    // The first window of the process is taken.
    for (HWND window : windows) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == pid)
            return window;
    }
    return nullptr;
}

bool QuitEditor(HWND window, DWORD pid)
{
    // Posting does not wait for the editor, so this thread is free to pump while the editor quits.
    PostMessage(window, WM_TEST_QUIT, 0, 0);
    // A zombie still answers kill(); only a reaped process is gone.
    return testenv::PumpUntil(
        [pid] { return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }, kDeadline);
}

CTestEditor::CTestEditor(const std::string& title, long answer)
    : m_log(NewEditorLogPath())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUIBEL_TEST_EDITOR_LOG", QString::fromStdString(m_log));
    environment.insert("QUIBEL_TEST_EDITOR_TITLE", ToQString(CString(title)));
    environment.insert("QUIBEL_TEST_EDITOR_ANSWER", QString::number(answer));
    m_process.setProcessEnvironment(environment);
    m_process.start(QString::fromLocal8Bit(QUIBEL_TEST_EDITOR), {});
    // The editor logs "ready" only after publishing its window, so the lookup that follows can
    // find it.
    std::string ready = WaitForLine(m_log, "ready ");
    EXPECT_FALSE(ready.empty()) << "the test editor did not start";
    if (!ready.empty())
        m_window = WindowOfProcess(static_cast<DWORD>(m_process.processId()));
    EXPECT_NE(m_window, nullptr);
}

CTestEditor::~CTestEditor()
{
    if (m_window)
        PostMessage(m_window, WM_TEST_QUIT, 0, 0);
    // If the editor does not quit within the deadline, it is killed, and the second wait reaps it.
    if (!m_process.waitForFinished(kDeadline))
        m_process.kill();
    m_process.waitForFinished(kDeadline);
}

std::vector<ReceivedRequest> CTestEditor::WaitForRequests(std::size_t count) const
{
    // Returns whatever has arrived, even after a timeout, so callers must check the count.
    testenv::PumpUntil([&] { return Requests().size() >= count; }, kDeadline);
    return Requests();
}

} // namespace servertest
