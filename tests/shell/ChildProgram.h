// A second process of a shell test: a peer that plays a running editor, or
// the built editor itself. It inherits the test's fresh environment, so both
// sides share the folder of published windows. The destructor closes its
// input (which ends a peer) and ends it when it does not go by itself.
#pragma once

#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <string>

namespace testshell {

// How long a test waits for the built editor to show its window or to end.
// Built with the sanitizers it needs over a second of processor time to
// start; beside a parallel test run on a loaded machine that took more than
// half a minute.
constexpr int kEditorWaitMs = 180000;

// The environment of the built editor: the test's folders, and the
// sanitizers told what the web engine and the desktop's message bus keep
// for themselves. The editor of these tests draws without GL: the GL
// driver is unloaded before the leak check runs, so what it keeps could not
// be told from the editor's own leaks. The tests of tests/program_wm draw
// with the desktop's GL.
inline QProcessEnvironment EditorEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_OFFSCREEN_NO_GLX", "1");
    environment.insert("QT_XCB_GL_INTEGRATION", "none");
    environment.insert("QT_QUICK_BACKEND", "software");
    const std::string suppressions = testenv::MakeTempFolder("sanitizer") + "/lsan.supp";
    testenv::WriteFileBytes(
        suppressions, "leak:libQt6WebEngineCore\nleak:libfontconfig\nleak:libdbus-1\n");
    // As in the test programs that show pages (support/WebEngineTestSupport).
    environment.insert("ASAN_OPTIONS", "new_delete_type_mismatch=0:intercept_tls_get_addr=0");
    environment.insert("LSAN_OPTIONS", QString::fromStdString("suppressions=" + suppressions));
    return environment;
}

class CChildProgram
{
public:
    CChildProgram(const char* program, const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(QString::fromLocal8Bit(program), arguments);
    }
    ~CChildProgram()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }
    CChildProgram(const CChildProgram&) = delete;
    CChildProgram& operator=(const CChildProgram&) = delete;

    // The next line the program prints; empty when none comes in time.
    std::string ReadLine(int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_process.canReadLine()) {
            if (timer.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning)
                return std::string();
            m_process.waitForReadyRead(200);
        }
        return m_process.readLine().trimmed().toStdString();
    }
    bool Ready() { return ReadLine() == "ready"; }
    void Write(const char* text) { m_process.write(text); }
    // The exit code once the program ended by itself within the time; -1
    // when it is still running or crashed.
    int WaitForExit(int timeoutMs = 30000)
    {
        if (!m_process.waitForFinished(timeoutMs) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }
    bool IsRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 Pid() const { return m_process.processId(); }
    QByteArray ReadAllErrors() { return m_process.readAllStandardError(); }
    void Terminate() { m_process.terminate(); }

private:
    QProcess m_process;
};

} // namespace testshell
