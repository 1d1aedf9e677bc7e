/*
 * Writes log lines and status text to the main window, masking URL passwords first. Both do
 * nothing when there is no main window of the expected kind or it lacks a log edit or status bar;
 * PostLog hands the write to the application's thread when called from another.
 */
#include "shell/AppServices.h"

#include "foundation/UrlUtils.h"
#include "platform/afx/App.h"
#include "platform/afx/ControlBars.h"
#include "platform/time/WinTime.h"
#include "ui/LogEdit.h"

#include <QCoreApplication>
#include <QThread>

namespace {

CMainWindowFace* MainWindow()
{
    return dynamic_cast<CMainWindowFace*>(AfxGetMainWnd());
}

} // namespace

CString FormatLogLine(const CString& text, std::int64_t time)
{
    char stamp[128] = "";
    std::tm fields {};
    // A failed conversion leaves the stamp empty, so the line then starts with a single blank
    // before the text.
    if (!LocalTime64(time, &fields)
        || StrFTimeC(stamp, sizeof stamp, "%m/%d %H:%M:%S", &fields) == 0)
        stamp[0] = '\0';
    CString line;
    line.Format("%s %s\n", stamp, text.GetString());
    return line;
}

void WriteLog(const CString& text)
{
    CMainWindowFace* window = MainWindow();
    CLogEdit* log = window ? window->GetLogEdit() : nullptr;
    if (log)
        log->AppendText(FormatLogLine(MaskUrlPasswords(text), Time64()));
}

void SetStatusText(const CString& text)
{
    CMainWindowFace* window = MainWindow();
    CStatusBar* statusBar = window ? window->GetStatusBar() : nullptr;
    if (statusBar)
        statusBar->SetPaneText(0, MaskUrlPasswords(text), TRUE);
}

void PostLog(const CString& text)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    if (QThread::currentThread() == application->thread())
        WriteLog(text);
    else
        QMetaObject::invokeMethod(
            application, [text] { WriteLog(text); }, Qt::QueuedConnection);
}
